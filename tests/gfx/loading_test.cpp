// Loading the two runtimes by name and resolving their seven entry points.
#include "graphics_test.h"

#include <platform_testing/hooks.h>

#include "fake_results.h"

#include <vector>

namespace {

using zv::testing::LoaderCall;
using zv::testing::LoaderLog;
using zv::testing::ModuleSearchDir;

// Tests HXPLoadLibraries, HXPInitialize and the two call-throughs against folders of runtime
// modules chosen with ModuleSearchDir, watching loader activity through LoaderLog. Each test
// starts from the zeroed record GraphicsTest provides. The result code is pinned: 0 on success, 1
// when d3drm will not load, 2 when ddraw will not load (with d3drm freed again), and 3 to 9 for
// the last missing entry point in lookup order. The tests also check that loaded runtimes are not
// loaded again, that call-throughs pass their arguments on or refuse before loading, and that the
// real runtimes serve the layer.
class RuntimeLoading : public GraphicsTest {};

// Resolution order of the entry points; a missing one yields 3 plus its index, so DirectDrawCreate
// at index 5 gives 8.
const std::vector<std::string> kLookupOrder = {
    "Direct3DRMCreate",    "D3DRMColorGetGreen", "D3DRMColorGetRed",     "D3DRMColorGetBlue",
    "D3DRMCreateColorRGB", "DirectDrawCreate",   "DirectDrawEnumerateA",
};

TEST_F(RuntimeLoading, ResultCodeNamesTheFirstModuleOrTheLastEntryPointMissing) {
    struct Case {
        const char* situation;
        int code;
        bool modulesLoaded;
    };
    // modulesLoaded is true whenever both libraries opened, even with entry points missing; only a
    // library failure leaves both module handles null.
    const Case cases[] = {
        {"complete", 0, true},
        {"empty", 1, false},
        {"d3drm-not-a-library", 1, false},
        {"no-ddraw", 2, false},
        {"ddraw-not-a-library", 2, false},
        {"ddraw-is-a-folder", 2, false},
        {"missing-Direct3DRMCreate", 3, true},
        {"missing-D3DRMColorGetGreen", 4, true},
        {"missing-D3DRMColorGetRed", 5, true},
        {"missing-D3DRMColorGetBlue", 6, true},
        {"missing-D3DRMCreateColorRGB", 7, true},
        {"missing-DirectDrawCreate", 8, true},
        {"missing-DirectDrawEnumerateA", 9, true},
        {"missing-Direct3DRMCreate-and-DirectDrawCreate", 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        // Frees any modules and zeroes the record so each case loads from scratch.
        TearDown();
        // Scoped to one iteration, so the next case searches its own folder.
        ModuleSearchDir dir(Situation(c.situation));
        EXPECT_EQ(HXPLoadLibraries(), c.code);
        EXPECT_EQ(g_hxp.d3drmModule != nullptr, c.modulesLoaded);
        EXPECT_EQ(g_hxp.ddrawModule != nullptr, c.modulesLoaded);
    }
}

TEST_F(RuntimeLoading, WithoutD3drmDdrawIsNotTried) {
    ModuleSearchDir dir(Situation("empty"));
    // Created after the folder is set, so it sees only the load below.
    LoaderLog log;
    EXPECT_EQ(HXPLoadLibraries(), 1);
    // Only the d3drm load is attempted, and no lookup follows.
    EXPECT_EQ(log.Names(LoaderCall::Load),
              std::vector<std::string>{Situation("empty") + "/d3drm.so"});
    EXPECT_TRUE(log.Names(LoaderCall::Lookup).empty());
}

TEST_F(RuntimeLoading, WithoutDdrawD3drmIsFreedAgain) {
    ModuleSearchDir dir(Situation("no-ddraw"));
    LoaderLog log;
    EXPECT_EQ(HXPLoadLibraries(), 2);
    EXPECT_EQ(g_hxp.d3drmModule, nullptr);
    EXPECT_EQ(log.Names(LoaderCall::Free),
              std::vector<std::string>{Situation("no-ddraw") + "/d3drm.so"});
    // Confirms the module is no longer resident after it was freed.
    EXPECT_EQ(GetModuleHandleA("d3drm.dll"), nullptr);
    EXPECT_TRUE(log.Names(LoaderCall::Lookup).empty());
}

// kLookupOrder must come out in full even though two lookups fail along the way.
TEST_F(RuntimeLoading, AllSevenAreLookedUpEvenWhenSeveralAreMissing) {
    ModuleSearchDir dir(Situation("missing-Direct3DRMCreate-and-DirectDrawCreate"));
    LoaderLog log;
    EXPECT_EQ(HXPLoadLibraries(), 8);
    EXPECT_EQ(log.Names(LoaderCall::Lookup), kLookupOrder);
    EXPECT_EQ(g_hxp.pfnDirect3DRMCreate, nullptr);
    EXPECT_EQ(g_hxp.pfnDirectDrawCreate, nullptr);
    EXPECT_NE(g_hxp.pfnD3DRMColorGetGreen, nullptr);
    EXPECT_NE(g_hxp.pfnD3DRMColorGetRed, nullptr);
    EXPECT_NE(g_hxp.pfnD3DRMColorGetBlue, nullptr);
    EXPECT_NE(g_hxp.pfnD3DRMCreateColorRGB, nullptr);
    EXPECT_NE(g_hxp.pfnDirectDrawEnumerateA, nullptr);
}

TEST_F(RuntimeLoading, LoadedRuntimesAreNotLoadedAgain) {
    ModuleSearchDir dir(Situation("complete"));
    ASSERT_EQ(HXPLoadLibraries(), 0);
    HMODULE d3drm = g_hxp.d3drmModule;
    HMODULE ddraw = g_hxp.ddrawModule;

    // Created after the first load, so the empty log proves the second load and both initializes
    // touch no loader.
    LoaderLog log;
    EXPECT_EQ(HXPLoadLibraries(), 0);
    // With the runtimes already loaded, initialize succeeds without loading again.
    EXPECT_EQ(HXPInitialize(), 1);
    EXPECT_EQ(HXPInitialize(), 1);
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(g_hxp.d3drmModule, d3drm);
    EXPECT_EQ(g_hxp.ddrawModule, ddraw);
}

TEST_F(RuntimeLoading, AMissingEntryPointIsStillReportedByLaterCalls) {
    ModuleSearchDir dir(Situation("missing-DirectDrawEnumerateA"));
    // Even without new loader calls, both the second load and initialize still report the missing
    // entry point.
    ASSERT_EQ(HXPLoadLibraries(), 9);
    LoaderLog log;
    EXPECT_EQ(HXPLoadLibraries(), 9);
    EXPECT_EQ(HXPInitialize(), 0);
    EXPECT_TRUE(log.events.empty());
}

TEST_F(RuntimeLoading, CallThroughsHandTheirArgumentsOnUnchanged) {
    ModuleSearchDir dir(Situation("complete"));
    ASSERT_EQ(HXPLoadLibraries(), 0);
    // Exported by the fake runtime in "complete" to report the arguments of its last call.
    auto lastDirectDrawCall = reinterpret_cast<FakeLastDirectDrawCreateCallFn>(
        GetProcAddress(g_hxp.ddrawModule, "FakeLastDirectDrawCreateCall"));
    auto lastRetainedDestination = reinterpret_cast<FakeLastDirect3DRMCreateDestinationFn>(
        GetProcAddress(g_hxp.d3drmModule, "FakeLastDirect3DRMCreateDestination"));
    ASSERT_NE(lastDirectDrawCall, nullptr);
    ASSERT_NE(lastRetainedDestination, nullptr);

    GUID driver = {7, 7, 7, {7}};
    // Any distinct pointer serves; it is only compared by address.
    IUnknown* outer = reinterpret_cast<IUnknown*>(&driver);
    EXPECT_EQ(HXPDirectDrawCreate(&driver, &g_hxp.ddraw, outer), kFakeDirectDrawCreateResult);
    FakeDirectDrawCreateCall call = lastDirectDrawCall();
    EXPECT_EQ(call.guid, &driver);
    EXPECT_EQ(call.destination, &g_hxp.ddraw);
    EXPECT_EQ(call.outer, outer);

    EXPECT_EQ(HXPDirect3DRMCreate(&g_hxp.d3drmBase), kFakeDirect3DRMCreateResult);
    EXPECT_EQ(lastRetainedDestination(), &g_hxp.d3drmBase);
    // A null destination is answered without a call.
    EXPECT_EQ(HXPDirect3DRMCreate(nullptr), 0);
    EXPECT_EQ(lastRetainedDestination(), &g_hxp.d3drmBase);
}

TEST_F(RuntimeLoading, CallThroughsBeforeLoadingCallNothing) {
    // Nothing was loaded, so the call-throughs return not-initialized codes and leave their
    // destinations null.
    EXPECT_EQ(HXPDirectDrawCreate(nullptr, &g_hxp.ddraw, nullptr), DDERR_NOTINITIALIZED);
    EXPECT_EQ(HXPDirect3DRMCreate(&g_hxp.d3drmBase), CO_E_NOTINITIALIZED);
    EXPECT_EQ(g_hxp.ddraw, nullptr);
    EXPECT_EQ(g_hxp.d3drmBase, nullptr);
}

TEST_F(RuntimeLoading, TheRealRuntimesServeTheLayer) {
    // No ModuleSearchDir is set here, so the loader's default search finds the runtimes.
    ASSERT_EQ(HXPInitialize(), 1);
    ASSERT_EQ(HXPDirectDrawCreate(nullptr, &g_hxp.ddraw, nullptr), DD_OK);
    ASSERT_EQ(HXPDirect3DRMCreate(&g_hxp.d3drmBase), D3DRM_OK);
    ASSERT_EQ(
        g_hxp.d3drmBase->QueryInterface(IID_IDirect3DRM2, reinterpret_cast<void**>(&g_hxp.d3drm)),
        S_OK);
    // d3drmBase is given back by the test; cleanup then releases and nulls ddraw and d3drm.
    HXPRelease(g_hxp.d3drmBase);
    EXPECT_EQ(HXPCleanup(), 1);
    EXPECT_EQ(g_hxp.ddraw, nullptr);
    EXPECT_EQ(g_hxp.d3drm, nullptr);
}

} // namespace
