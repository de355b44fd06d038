// Where Quorvex.dll is looked for, and what the user is told when it cannot be used. Each case
// lays out a folder and runs the loader as its own process there.
#include "support/Child.h"
#include "support/Files.h"
#include "tests/support/StartCost.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace
{
// The folder of the test executable, where loader_probe.exe, the partial library and the other
// architecture's simulator are found.
fs::path TestFolder()
{
    return fs::path(OwnFolder()).parent_path(); // without the final backslash
}

// A healthy probe ends as soon as it has started.
const DWORD kProbeTimeoutMs = StartBoundMs(30000);

// exitCode is -1 when the probe did not start or did not end within kProbeTimeoutMs. output is its
// captured stdout.
struct ProbeResult
{
    DWORD exitCode;
    std::string output;
};

// Runs the probe with the given working folder and extra PATH entry; its stdout is captured.
ProbeResult RunProbe(const fs::path& probe, const std::wstring& search,
                     const fs::path& workingFolder, const std::wstring& extraPath = L"")
{
    ChildOptions options;
    options.arguments = search;
    options.folder = workingFolder.wstring();
    if (!extraPath.empty())
    {
        // 32767 characters is the largest an environment variable can be. The returned count
        // excludes the null, so the resize trims the buffer to the value, or to empty if PATH is
        // unset.
        std::wstring path(32767, L'\0');
        path.resize(::GetEnvironmentVariableW(L"PATH", path.data(), 32767));
        // The extra entry comes first, so it is searched before any folder already on PATH.
        options.environment = {{L"PATH", extraPath + L";" + path}};
    }
    const CommandOutput run = RunCommand(probe.wstring(), std::move(options), kProbeTimeoutMs);
    if (!run.started)
        return {DWORD(-1), "probe did not start"};
    return {run.ended ? run.code : DWORD(-1), run.out};
}

// Every case runs twice: with the LOAD_LIBRARY_SEARCH_ flags, as on Windows 8 and later or
// Windows 7 with update KB2533623, and by full paths, as on Windows 7 without it.
class InstallationTest : public ::testing::TestWithParam<const wchar_t*>
{
protected:
    // Each case gets a fresh scratch root. The probe sits in "program", so that folder is the
    // program's folder. "elsewhere" serves as a working folder or a PATH entry that must not be
    // searched.
    void SetUp() override
    {
        root = m_scratch.Path();
        fs::create_directories(root / L"program");
        fs::create_directories(root / L"elsewhere");
        probe = root / L"program" / L"loader_probe.exe";
        fs::copy_file(TestFolder() / L"loader_probe.exe", probe);
    }
    // Overwrites, so a case may put a library into a folder that already holds one.
    void Put(const fs::path& library, const fs::path& folder)
    {
        fs::copy_file(library, folder / L"Quorvex.dll", fs::copy_options::overwrite_existing);
    }

    // The simulator built for this architecture, in bin two levels above the test folder.
    const fs::path simulator = TestFolder().parent_path().parent_path() / L"bin" / L"Quorvex.dll";
    const fs::path partial = TestFolder() / L"partial" / L"Quorvex.dll";
    // Built by the other architecture's build tree.
    const fs::path otherSimulator = TestFolder() / QUORVEX_OTHER_SIMULATOR_FROM_TEST;
    ScratchFolder m_scratch{L"quorvex-install"};
    fs::path root;
    fs::path probe;
};

// The probe prints each message box as one line: caption, type 0x10 (MB_ICONERROR) and text.
const char kNotFound[] = "box caption=loader_probe type=0x10 text=Quorvex.dll was not found. It "
                         "must be in the program's folder or in the Windows system folder.";
} // namespace

// The working folder is elsewhere, so the library can only have come from the program's folder.
TEST_P(InstallationTest, LibraryBesideTheProgramIsLoaded)
{
    Put(simulator, root / L"program");
    ProbeResult result = RunProbe(probe, GetParam(), root / L"elsewhere");
    EXPECT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_EQ(result.output, "loaded\n");
}

// With no library in any searched folder, the probe exits with 2 after exactly one box.
TEST_P(InstallationTest, MissingLibraryIsNamedInOneBox)
{
    ProbeResult result = RunProbe(probe, GetParam(), root / L"elsewhere");
    EXPECT_EQ(result.exitCode, 2u);
    EXPECT_EQ(result.output, std::string(kNotFound) + "\n");
}

TEST_P(InstallationTest, LibraryOnlyInTheCurrentFolderOrOnPathIsNotLoaded)
{
    Put(simulator, root / L"elsewhere");
    ProbeResult fromCurrentFolder = RunProbe(probe, GetParam(), root / L"elsewhere");
    EXPECT_EQ(fromCurrentFolder.exitCode, 2u);
    EXPECT_EQ(fromCurrentFolder.output, std::string(kNotFound) + "\n");

    // Here root is the working folder and elsewhere is only on PATH. Neither is searched, so the
    // result is the same "not found" box.
    ProbeResult fromPath = RunProbe(probe, GetParam(), root, (root / L"elsewhere").wstring());
    EXPECT_EQ(fromPath.exitCode, 2u);
    EXPECT_EQ(fromPath.output, std::string(kNotFound) + "\n");
}

TEST_P(InstallationTest, MissingExportIsNamedInOneBox)
{
    // The partial library is missing the export GetGPSStatus, which the box must name.
    Put(partial, root / L"program");
    ProbeResult result = RunProbe(probe, GetParam(), root / L"elsewhere");
    EXPECT_EQ(result.exitCode, 2u);
    EXPECT_EQ(result.output,
              "box caption=loader_probe type=0x10 text=Quorvex.dll does not provide the operation "
              "GetGPSStatus. The library does not belong to this program.\n");
}

TEST_P(InstallationTest, FileThatIsNoLibraryIsReportedInOneBox)
{
    {
        // A 13-byte text file under the library's name. CREATE_NEW succeeds because the scratch
        // folder is fresh for each case.
        HANDLE hFile = ::CreateFileW((root / L"program" / L"Quorvex.dll").c_str(), GENERIC_WRITE, 0,
                                     nullptr, CREATE_NEW, 0, nullptr);
        DWORD written = 0;
        ::WriteFile(hFile, "not a library", 13, &written, nullptr);
        ::CloseHandle(hFile);
    }
    ProbeResult result = RunProbe(probe, GetParam(), root / L"elsewhere");
    EXPECT_EQ(result.exitCode, 2u);
    EXPECT_THAT(result.output, HasSubstr("text=Quorvex.dll could not be loaded: "));
    // Exactly one newline means exactly one box was shown.
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1);
}

TEST_P(InstallationTest, LibraryOfTheOtherArchitectureIsNamedWithTheBuildToUse)
{
#if defined(__i386__)
    const char* kFound = "is a 64-bit library, and this Quorvex Utility is the 32-bit one";
    const char* kAdvice = "Install and start the 64-bit (x64) Quorvex Utility instead.";
#else
    const char* kFound = "is a 32-bit library, and this Quorvex Utility is the 64-bit one";
    const char* kAdvice = "Install and start the 32-bit (x86) Quorvex Utility instead.";
#endif
    ASSERT_TRUE(fs::exists(otherSimulator))
        << "the other architecture's simulator is missing; scripts/build builds both";
    wchar_t system[MAX_PATH] = {};
    ::GetSystemDirectoryW(system, MAX_PATH);
    // Beside the program, then in System32, where a maker's installer puts its library.
    for (const fs::path& folder : {root / L"program", fs::path(system)})
    {
        // Failures name the folder being tried.
        SCOPED_TRACE(folder.string());
        Put(otherSimulator, folder);
        ProbeResult result = RunProbe(probe, GetParam(), root / L"elsewhere");
        std::error_code ignored;
        // Removed before the checks so that the copy beside the program is gone before the
        // System32 pass. Otherwise that copy would be found first, and System32 would not be
        // tested.
        fs::remove(folder / L"Quorvex.dll", ignored);
        EXPECT_EQ(result.exitCode, 2u);
        EXPECT_THAT(result.output, HasSubstr("type=0x10 text=The Quorvex.dll installed on this "
                                             "computer (" +
                                             (folder / L"Quorvex.dll").string() + ") " + kFound));
        EXPECT_THAT(result.output, HasSubstr(kAdvice));
        EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1);
    }
}

// Each case runs once per argument and is named …/Flags or …/FullPaths.
INSTANTIATE_TEST_SUITE_P(Search, InstallationTest,
                         ::testing::Values(L"--search-flags", L"--full-paths"),
                         [](const ::testing::TestParamInfo<const wchar_t*>& info) {
                             return std::wstring(info.param) == L"--search-flags" ? "Flags"
                                                                                  : "FullPaths";
                         });
