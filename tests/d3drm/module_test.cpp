// The "d3drm.dll" module as the program reaches it: loaded by name, every
// object made through its entry point, used the way a set-up and a frame
// use it, then released down to nothing.
#include "fakes.h"

#include <platform/d3drm.h>
#include <platform/kernel.h>

#include <gtest/gtest.h>

namespace {

// Each test loads the module afresh and resolves its entry point before the body runs.
class RetainedModeModule : public ::testing::Test {
protected:
    void SetUp() override {
        // Loaded by name, as the program reaches it. The assertions stop the test before a missing
        // module or entry point is used.
        module = LoadLibraryA("d3drm.dll");
        ASSERT_NE(module, nullptr);
        // Cast to the exact type of Direct3DRMCreate so each call is checked against that
        // signature.
        create = reinterpret_cast<decltype(&Direct3DRMCreate)>(
            GetProcAddress(module, "Direct3DRMCreate"));
        ASSERT_NE(create, nullptr);
    }
    // Freed only after the test body has released every object it made.
    void TearDown() override { FreeLibrary(module); }

    HMODULE module = nullptr;
    decltype(&Direct3DRMCreate) create = nullptr;
    CallLog log;
};

TEST_F(RetainedModeModule, ServesASetUpAndFramesAndFreesEverything) {
    // The test owns these fakes, so their reference counts start with the test's own.
    ImmediateDirect3D d3d{"d3d", log};
    ImmediateDevice device{"device", log};

    IDirect3DRM* base = nullptr;
    ASSERT_EQ(create(&base), D3DRM_OK);
    IDirect3DRM2* rm = nullptr;
    ASSERT_EQ(base->QueryInterface(IID_IDirect3DRM2, reinterpret_cast<void**>(&rm)), S_OK);
    // Returns 1 because rm still holds the same object.
    EXPECT_EQ(base->Release(), 1u);

    IDirect3DRMFrame2* scene = nullptr;
    IDirect3DRMFrame2* camera = nullptr;
    ASSERT_EQ(rm->CreateFrame(nullptr, &scene), D3DRM_OK);
    ASSERT_EQ(rm->CreateFrame(scene, &camera), D3DRM_OK);
    EXPECT_EQ(camera->SetPosition(scene, 0.0f, 0.0f, 0.0f), D3DRM_OK);

    IDirect3DRMDevice2* rmDevice = nullptr;
    ASSERT_EQ(rm->CreateDeviceFromD3D(&d3d, &device, &rmDevice), D3DRM_OK);
    // The same settings the graphics layer sends a hardware device, in the same order.
    EXPECT_EQ(rmDevice->SetBufferCount(2), D3DRM_OK);
    EXPECT_EQ(rmDevice->SetShades(16), D3DRM_OK);
    EXPECT_EQ(rm->SetDefaultTextureColors(16), D3DRM_OK);
    EXPECT_EQ(rm->SetDefaultTextureShades(16), D3DRM_OK);
    EXPECT_EQ(rmDevice->SetTextureQuality(D3DRMTEXTURE_LINEAR), D3DRM_OK);
    EXPECT_EQ(rmDevice->SetQuality(D3DRMRENDER_GOURAUD), D3DRM_OK);
    EXPECT_EQ(rmDevice->SetDither(TRUE), D3DRM_OK);

    IDirect3DRMViewport* viewport = nullptr;
    // Making the viewport creates exactly one Immediate Mode viewport from d3d, the only one the
    // fake hands out here.
    ASSERT_EQ(rm->CreateViewport(rmDevice, camera, 0, 0, 640, 480, &viewport), D3DRM_OK);
    EXPECT_EQ(viewport->SetBack(5000.0f), D3DRM_OK);
    ASSERT_EQ(d3d.viewports.size(), 1u);
    // A deque keeps this reference valid even if more viewports were added later.
    ImmediateViewport& immediate = d3d.viewports[0];

    // Two rendering frames, each one fetching the lent viewport, querying its second interface,
    // clearing, forcing an update and updating the device.
    for (int frame = 0; frame < 2; ++frame) {
        IDirect3DViewport* lent = nullptr;
        ASSERT_EQ(viewport->GetDirect3DViewport(&lent), D3DRM_OK);
        IDirect3DViewport2* current = nullptr;
        // The query adds a reference, which the Release after ForceUpdate gives back.
        ASSERT_EQ(lent->QueryInterface(IID_IDirect3DViewport2, reinterpret_cast<void**>(&current)),
                  S_OK);
        EXPECT_EQ(viewport->Clear(), D3DRM_OK);
        EXPECT_EQ(viewport->ForceUpdate(0, 0, 640, 480), D3DRM_OK);
        current->Release();
        EXPECT_EQ(rmDevice->Update(), D3DRM_OK);
    }
    // One Clear reaches the Immediate Mode viewport for each frame.
    ASSERT_EQ(immediate.clears.size(), 2u);
    // The second frame clears both target and z-buffer over one rectangle spanning the whole 640
    // by 480 area.
    EXPECT_EQ(immediate.clears[1].flags, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    ASSERT_EQ(immediate.clears[1].rects.size(), 1u);
    EXPECT_EQ(immediate.clears[1].rects[0].x2, 640);
    EXPECT_EQ(immediate.clears[1].rects[0].y2, 480);

    // The graphics layer's release order, then the frames.
    EXPECT_EQ(viewport->Release(), 0u);
    EXPECT_EQ(rmDevice->Release(), 0u);
    EXPECT_EQ(rm->Release(), 0u);
    // Returns 1 because scene still holds camera.
    EXPECT_EQ(camera->Release(), 1u);
    EXPECT_EQ(scene->Release(), 0u);
    // Both fakes are back to the test's own reference only.
    EXPECT_EQ(d3d.references, 1u);
    EXPECT_EQ(device.references, 1u);
    // The Immediate Mode viewport started with the single reference the runtime got from
    // CreateViewport. Reaching 0 means the runtime and the device both gave theirs back.
    EXPECT_EQ(immediate.references, 0u);
    // Each AddViewport was matched by a DeleteViewport.
    EXPECT_TRUE(device.added.empty());
}

TEST_F(RetainedModeModule, TellsOtherRuntimesObjectsFromItsOwn) {
    IDirect3DRM* base = nullptr;
    ASSERT_EQ(create(&base), D3DRM_OK);
    IDirect3DRM2* rm = nullptr;
    ASSERT_EQ(base->QueryInterface(IID_IDirect3DRM2, reinterpret_cast<void**>(&rm)), S_OK);
    base->Release();

    FakeFrame foreign{"foreign", log};
    IDirect3DRMFrame2* frame = nullptr;
    // A foreign parent is refused, and frame is still null for the next call.
    EXPECT_EQ(rm->CreateFrame(&foreign, &frame), D3DRMERR_BADOBJECT);
    ASSERT_EQ(rm->CreateFrame(nullptr, &frame), D3DRM_OK);
    IDirect3DRMFrame2* child = nullptr;
    // A frame of this runtime is accepted as a parent.
    EXPECT_EQ(rm->CreateFrame(frame, &child), D3DRM_OK);
    child->Release();
    frame->Release();
    // The frames were released first, so rm drops to 0 here.
    EXPECT_EQ(rm->Release(), 0u);
    // A null out pointer is refused even after every object is gone.
    EXPECT_EQ(create(nullptr), D3DRMERR_BADVALUE);
}

} // namespace
