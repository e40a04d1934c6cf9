// The Win32 side of the setup shell under Wine: shell folders, free space, the
// version, and the setters that read the Windows folder.
#include "app/setup_setters.h"
#include "app/setup_state.h"
#include "app/shell_folders.h"
#include "app/system_checks.h"
#include "app/windows_version.h"
#include <gtest/gtest.h>
#include <shlobj.h>

namespace {

// Starts COM and stores the shell's allocator in the global setup state before each test. The
// state is shared by the tests, so TearDown clears the pointer after releasing it.
struct SystemTest : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        ASSERT_TRUE(SUCCEEDED(SHGetMalloc(&setup.shellAllocator)));
    }
    void TearDown() override {
        // The allocator must be released while COM is still running, hence before CoUninitialize.
        setup.shellAllocator->Release();
        setup.shellAllocator = nullptr;
        CoUninitialize();
    }
};

TEST_F(SystemTest, ShellFoldersEndInABackslash) {
    const struct {
        int csidl;
        const char* path;
    } cases[] = {
        {CSIDL_COMMON_PROGRAMS, "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\"},
        {CSIDL_COMMON_DESKTOPDIRECTORY, "C:\\users\\Public\\Desktop\\"},
    };
    for (const auto& c : cases) {
        char folder[TEXT_CAPACITY];
        resolveShellFolder(c.csidl, folder, sizeof folder);
        EXPECT_STREQ(c.path, folder);
    }
    char folder[TEXT_CAPACITY];
    resolveShellFolder(CSIDL_PROGRAMS, folder, sizeof folder);
    // The path of the current user's folder contains the user's name, so the test looks for the
    // part that does not depend on it.
    EXPECT_NE(nullptr, strstr(folder, "\\Start Menu\\Programs\\"));
}

TEST_F(SystemTest, UnknownOrTooLongFolderBecomesABackslash) {
    char folder[TEXT_CAPACITY];
    resolveShellFolder(0x7E, folder, sizeof folder);  // no such folder
    EXPECT_STREQ("\\", folder);
    char small[12] = "unchanged";
    // The real path needs far more than 12 bytes. The result is a lone backslash, neither a cut
    // path nor the old text.
    resolveShellFolder(CSIDL_COMMON_PROGRAMS, small, sizeof small);
    EXPECT_STREQ("\\", small);
}

TEST_F(SystemTest, FreeSpaceOfAMappedAndAMissingDrive) {
    // The probe comes first, before any question about free space. A drive that is not mapped
    // answers -1.
    probeFreeSpaceFunction();
    EXPECT_GT(freeDiskSpace("C:\\"), 0);
    EXPECT_EQ(-1, freeDiskSpace("Q:\\"));
}

TEST_F(SystemTest, VersionOfThisWine) {
    uint32_t major = 0, minor = 0, build = 0;
    uint32_t code = detectWindowsVersion(&major, &minor, &build);
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwMajorVersion, major);
    EXPECT_EQ(info.dwMinorVersion, minor);
    EXPECT_EQ(info.dwBuildNumber, build);
    // Passes what Windows reports through the decoder as well, so the detected code is compared
    // with decodeWindowsVersion and not with a fixed version.
    VersionRecord record = {info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion,
                            info.dwBuildNumber};
    EXPECT_EQ(decodeWindowsVersion(record).code, code);
    EXPECT_EQ(1, canWriteMachineSoftware());  // Wine's user is an administrator
}

TEST_F(SystemTest, SettersUseTheWindowsDrive) {
    char windows[TEXT_CAPACITY];
    windowsFolder(windows, sizeof windows);
    ASSERT_EQ(':', windows[1]);
    ASSERT_EQ(0, setDefaultLocation(":\\Demo"));
    // The Windows folder supplies the drive letter, whatever it is here; the rest of the text is
    // compared from the second character on.
    EXPECT_EQ(windows[0], setup.installFolder[0]);
    EXPECT_STREQ(":\\Demo\\", setup.installFolder + 1);
    ASSERT_EQ(0, setProductName("Demo"));
    EXPECT_STREQ("JovSetup - Demo", setup.caption);
    // A refused name must leave the earlier one in place.
    EXPECT_EQ(1, setProductName(nullptr));
    EXPECT_STREQ("Demo", setup.productName);
    ASSERT_EQ(0, setMainExe("Demo.exe"));
    // Without a file of its own, the launch uses the install folder plus the main program, so both
    // must have been set before this call.
    ASSERT_EQ(0, setLaunchAtExit(nullptr, "/tour"));
    EXPECT_EQ(1, setup.launchAtExit);
    EXPECT_EQ(std::string(setup.installFolder) + "Demo.exe", setup.launchFile);
    EXPECT_STREQ("/tour", setup.launchArgs);
    // A given file replaces the default, and null arguments clear the earlier "/tour".
    ASSERT_EQ(0, setLaunchAtExit("C:\\other.exe", nullptr));
    EXPECT_STREQ("C:\\other.exe", setup.launchFile);
    EXPECT_STREQ("", setup.launchArgs);
}

}  // namespace
