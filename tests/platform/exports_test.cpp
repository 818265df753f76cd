// What each released binary offers other code: the dynamic symbols it
// defines, as the dynamic linker and `nm -D` see them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// The demangled names of the dynamic symbols the file defines, without the
// linker's own (_end, __bss_start, ...).
std::vector<std::string> DefinedSymbols(const std::string& file) {
    std::vector<std::string> names;
    std::string command = "nm -DC --defined-only --format=posix '" + file + "'";
    FILE* nm = popen(command.c_str(), "r");
    if (nm == nullptr)
        return names;
    // "<name> <type> <value> [<size>]"; demangled names may hold spaces.
    static const std::regex kLine(R"(^(.+) [A-Za-z] [0-9a-f]+( [0-9a-f]+)? ?\n?$)");
    char line[4096];
    while (std::fgets(line, sizeof line, nm) != nullptr) {
        std::cmatch match;
        if (!std::regex_match(line, match, kLine)) {
            ADD_FAILURE() << "unexpected line from nm: " << line;
            continue;
        }
        if (match[1].str()[0] != '_')
            names.push_back(match[1].str());
    }
    EXPECT_EQ(pclose(nm), 0) << command;
    return names;
}

bool Contains(const std::vector<std::string>& names, const std::string& part) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return n.find(part) != std::string::npos; });
}

struct ModuleExports {
    const char* file;
    std::set<std::string> entryPoints;
};

class RuntimeModule : public ::testing::TestWithParam<ModuleExports> {};

TEST_P(RuntimeModule, ExportsItsEntryPointsAndNothingElse) {
    std::vector<std::string> symbols = DefinedSymbols(GetParam().file);
    EXPECT_EQ(std::set<std::string>(symbols.begin(), symbols.end()), GetParam().entryPoints);
}

INSTANTIATE_TEST_SUITE_P(
    Released, RuntimeModule,
    ::testing::Values(ModuleExports{ZV_DDRAW_MODULE, {"DirectDrawCreate", "DirectDrawEnumerateA"}},
                      ModuleExports{ZV_D3DRM_MODULE,
                                    {"Direct3DRMCreate", "D3DRMCreateColorRGB", "D3DRMColorGetRed",
                                     "D3DRMColorGetGreen", "D3DRMColorGetBlue"}}));

TEST(PlatformLibrary, ExportsTheProgramsApiAndTheModulesInterfaceOnly) {
    std::vector<std::string> symbols = DefinedSymbols(ZV_PLATFORM_LIBRARY);
    // The program's API and what the modules use...
    for (const char* api :
         {"LoadLibraryA", "OutputDebugStringA", "GetAsyncKeyState", "BitBlt",
          "AfxWinMain(int, char**)", "AfxMessageBox(char const*, unsigned int, unsigned int)",
          "vtable for CDialog", "CWinApp::CWinApp(char const*)",
          "zv::display::MakeSharedPixels(HWND__*, unsigned long)",
          "zv::gdi::CreateSurfaceDC(zv::gdi::SurfacePixels const&)"})
        EXPECT_TRUE(std::find(symbols.begin(), symbols.end(), api) != symbols.end()) << api;
    // ...and none of the library's insides or test hooks.
    for (const std::string& name : symbols) {
        bool internal = name.find("zv::") != std::string::npos &&
                        name.find("zv::display::") == std::string::npos &&
                        name.find("zv::gdi::") == std::string::npos &&
                        name.find("zv::diagnostics::") == std::string::npos;
        EXPECT_FALSE(internal) << name;
    }
}

TEST(PlatformLibrary, OnlyTheTestBuildHasTheHooks) {
    EXPECT_FALSE(Contains(DefinedSymbols(ZV_PLATFORM_LIBRARY), "zv::testing::"));
    EXPECT_TRUE(
        Contains(DefinedSymbols(ZV_PLATFORM_TEST_LIBRARY), "zv::testing::SetMessageBoxPresenter"));
}

TEST(Program, ExportsItsResourceTableAndTheCRuntimesStartOnly) {
    std::vector<std::string> symbols = DefinedSymbols(ZV_PROGRAM);
    // Where the program keeps a copy of a platform class's type information
    // (the sanitizers' type checks make one), the C++ ABI exports it so that
    // it is one object with the library's; nothing of the program's own.
    const std::vector<std::string> library = DefinedSymbols(ZV_PLATFORM_LIBRARY);
    std::erase_if(symbols, [&](const std::string& name) {
        return name.rfind("typeinfo ", 0) == 0 &&
               std::find(library.begin(), library.end(), name) != library.end();
    });
    EXPECT_EQ(std::set<std::string>(symbols.begin(), symbols.end()),
              (std::set<std::string>{"ModuleResources", "data_start"}));
}

} // namespace
