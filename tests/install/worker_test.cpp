#include <gtest/gtest.h>
#include "engine_support.h"
#include <commctrl.h>
#include <algorithm>
#include "install/install_worker.h"
#include "install/product_system_changes.h"
#include "app/page_protocol.h"
#include "payload/run_account.h"
#include "payload/setup_error.h"
#include "common/exit_codes.h"

namespace {

// A hidden stand-in for the progress page (bars 2013 to 2015) and the main window.
struct Worker : ::testing::Test {
    std::string folder;
    HWND page = nullptr, main = nullptr;
    void SetUp() override {
        ASSERT_EQ(0, loadTestArchive("engine.jsa"));
        folder = scratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        resetEngine(folder);
        discardInstallLog(&setup.installLog);  // the worker makes its own
        strcpy(setup.companyName, "Jov Worker Company");
        strcpy(setup.productName, "Jov Worker Product");
        strcpy(setup.versionText, "4.5.6");
        strcpy(setup.mainExe, "JovMain.exe");
        strcpy(setup.caption, "JovSetup - Jov Worker Product");
        snprintf(setup.installLogPath, sizeof setup.installLogPath, "%sJovMain.jsi", setup.installFolder);
        eventAnswer = ANSWER_NOT_HANDLED;
        deleteRegistration();
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
        main = CreateWindowExA(0, "STATIC", "main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        page = CreateWindowExA(0, "STATIC", "page", WS_POPUP, 0, 0, 10, 10, main, nullptr, nullptr, nullptr);
        for (int id = 2013; id <= 2015; id++) {
            HWND bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD, 0, 0, 10, 10, page,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
            SendMessageA(bar, PBM_SETRANGE32, 0, 200);
        }
        setup.mainWindow = main;
        setup.pageWindow = page;
        setup.pageActive = 1;
    }
    void TearDown() override {
        DestroyWindow(page);
        DestroyWindow(main);
        deleteRegistration();
    }
    static void deleteRegistration() {
        deleteRegTree(HKEY_LOCAL_MACHINE, "Software\\Jov Worker Company");
        deleteRegTree(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Jov Worker Product");
        deleteRegTree(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\JovMain.exe");
    }
    // Runs the worker and pumps messages until it posts its final message.
    MSG run() {
        HANDLE thread = CreateThread(nullptr, 0, InstallWorker, nullptr, 0, nullptr);
        MSG msg = {};
        DWORD start = GetTickCount();
        while (GetTickCount() - start < 60000) {
            if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
                continue;
            }
            if (msg.hwnd == main && (msg.message == WM_SETUP_INSTALLED || msg.message == WM_SETUP_BUTTON)) break;
            DispatchMessageA(&msg);
        }
        WaitForSingleObject(thread, 10000);
        CloseHandle(thread);
        return msg;
    }
    // The bar's position once the positions posted to it have been handled.
    int bar(int id) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        return static_cast<int>(SendDlgItemMessageA(page, id, PBM_GETPOS, 0, 0));
    }
    std::string logFileText() {
        std::string bytes = readFileText(setup.installLogPath);
        unscrambleLogBytes(reinterpret_cast<unsigned char*>(&bytes[0]), bytes.size());
        return bytes;
    }
};

TEST_F(Worker, DefaultInstallationWritesEverythingAndTheLogLast) {
    DialogAnswerer answerer;
    MSG msg = run();
    EXPECT_EQ(static_cast<UINT>(WM_SETUP_INSTALLED), msg.message);
    EXPECT_EQ(ExitDone, setup.exitCode);
    EXPECT_TRUE(answerer.boxTexts().empty());
    for (int id = 2013; id <= 2015; id++) EXPECT_EQ(200, bar(id)) << id;
    std::string product = setup.installFolder;
    EXPECT_TRUE(fileExists(product + "Help\\help.txt"));
    EXPECT_TRUE(fileExists(product + "Data\\stage11.txt"));
    EXPECT_TRUE(fileExists(std::string(setup.groupFolder) + "Jov Player\\Surf Jov Files.lnk"));
    EXPECT_EQ(nullptr, setup.installLog.text);

    std::string log = logFileText();
    EXPECT_EQ(0u, log.find("JovSetupInstallLog=\"1\",\"0\"\r\nName=\"Jov Worker Product\"\r\nVersion=\"4.5.6\"\r\nDatestamp=\""));
    for (const std::string& record :
         {"WF=\"" + product + "readme.txt\",\"c\"", "WL=\"" + std::string(setup.groupFolder) + "Jov Player\\Read Me.lnk\",\"f\"",
          std::string("WV=\"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Jov Worker Product\\UninstallString\",\"c\"")})
        EXPECT_NE(std::string::npos, log.find(record + "\r\n")) << record;
    EXPECT_EQ(std::string::npos, log.find("JOV_UI.EXE"));
}

TEST_F(Worker, CorruptArchiveStopsBeforeAnyFile) {
    archiveBytes()[archiveBytes().size() - 3] ^= 0x01;
    DialogAnswerer answerer;
    MSG msg = run();
    EXPECT_EQ(static_cast<UINT>(WM_SETUP_BUTTON), msg.message);
    EXPECT_EQ(static_cast<LPARAM>(BUTTON_LEAVE), msg.lParam);
    EXPECT_EQ(ExitUnreadable, setup.exitCode);
    EXPECT_EQ(std::vector<std::string>{setupErrorText(SETUP_ERROR_CORRUPT, nullptr)}, answerer.boxTexts());
    EXPECT_FALSE(fileExists(setup.installFolder));
}

TEST_F(Worker, AbortTakesEffectAfterTheFoldersAndWritesNoLog) {
    setup.abortRequested = 1;
    DialogAnswerer answerer;
    MSG msg = run();
    EXPECT_EQ(static_cast<UINT>(WM_SETUP_BUTTON), msg.message);
    EXPECT_EQ(ExitCancelled, setup.exitCode);
    EXPECT_TRUE(answerer.boxTexts().empty());
    EXPECT_TRUE(fileExists(std::string(setup.installFolder) + "Skins\\Dark"));
    EXPECT_FALSE(fileExists(std::string(setup.installFolder) + "readme.txt"));
    EXPECT_FALSE(fileExists(setup.installLogPath));
}

TEST_F(Worker, ScriptFailureAndLogFailureShowTheGenericError) {
    const struct {
        int32_t answer;
        bool badLogPath;
    } cases[] = {{ANSWER_FAILED, false}, {ANSWER_DONE, true}};
    for (const auto& c : cases) {
        eventAnswer = c.answer;
        if (c.badLogPath) snprintf(setup.installLogPath, sizeof setup.installLogPath, "%sMissing\\x.jsi", folder.c_str());
        DialogAnswerer answerer;
        MSG msg = run();
        EXPECT_EQ(static_cast<UINT>(WM_SETUP_BUTTON), msg.message);
        EXPECT_EQ(ExitFailed, setup.exitCode);
        EXPECT_EQ(std::vector<std::string>{setupErrorText(SETUP_ERROR_GENERIC, nullptr)}, answerer.boxTexts());
        EXPECT_FALSE(fileExists(setup.installLogPath));
    }
}

TEST_F(Worker, ScriptThatHandlesEveryEventStillGetsTheLog) {
    eventAnswer = ANSWER_DONE;
    CreateDirectoryA(setup.installFolder, nullptr);
    MSG msg = run();
    EXPECT_EQ(static_cast<UINT>(WM_SETUP_INSTALLED), msg.message);
    std::string log = logFileText();
    EXPECT_EQ(4, std::count(log.begin(), log.end(), '\n'));
    EXPECT_FALSE(fileExists(std::string(setup.installFolder) + "readme.txt"));
}

// A silent run has no window to post to and no box to show: the worker ends with the
// outcome in setup.exitCode and the messages and steps in the account.
TEST_F(Worker, SilentRunWritesTheAccountInsteadOfBoxes) {
    const struct {
        bool corrupt;
        int code;
        const char* account;
    } cases[] = {
        {false, ExitDone,
         "first\r\nIntegrity check: done\r\nCopying files: done\r\nShortcuts and system changes: done\r\n"
         "Writing the install log: done\r\n"},
        {true, ExitUnreadable,
         "first\r\nError: This setup file is corrupt! Please download the file again before re-running it.\r\n"
         "Integrity check: setup file corrupt\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        if (c.corrupt) archiveBytes()[archiveBytes().size() - 3] ^= 0x01;
        DeleteFileA(setup.installLogPath);
        setup.mainWindow = nullptr;
        setup.pageWindow = nullptr;
        setup.silent = 1;
        snprintf(setup.accountPath, sizeof setup.accountPath, "%saccount.txt", folder.c_str());
        ASSERT_EQ(0, startAccount("first"));
        DialogAnswerer answerer;
        setup.exitCode = -1;
        HANDLE thread = CreateThread(nullptr, 0, InstallWorker, nullptr, 0, nullptr);
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 60000));
        CloseHandle(thread);
        setup.silent = 0;
        setup.accountPath[0] = '\0';
        EXPECT_EQ(c.code, setup.exitCode);
        EXPECT_TRUE(answerer.boxTexts().empty());
        EXPECT_EQ(c.account, readFileText(folder + "account.txt"));
        EXPECT_EQ(!c.corrupt, fileExists(setup.installLogPath));
        MSG msg;
        EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_SETUP_BUTTON, WM_SETUP_INSTALLED, PM_REMOVE));
    }
}

TEST_F(Worker, ProductSystemChangesRegisterTypesAndSeenDemo) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    createInstallLog(&setup.installLog, INSTALL_LOG_INITIAL_CAPACITY);
    EXPECT_EQ(ANSWER_DONE, productSystemChanges(&setup.abortRequested));
    EXPECT_EQ(std::string(setup.installFolder) + "JovMain.exe", setup.mainProgramPath);
    EXPECT_EQ("JovMedia", readRegValue(HKEY_CLASSES_ROOT, ".jov", nullptr).data);
    EXPECT_EQ("Jov_JSH", readRegValue(HKEY_CLASSES_ROOT, ".jsh", nullptr).data);
    RegValue seen = readRegValue(HKEY_LOCAL_MACHINE, "Software\\Jov Worker Company\\Jov Worker Product", "SeenDemo");
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), seen.type);
    EXPECT_EQ(std::string(4, '\0'), seen.data);
    EXPECT_EQ(200 * 8 / 9, bar(2015));  // n + 5 of n + 6 with the three links of stage 21

    setup.abortRequested = 1;
    EXPECT_EQ(ANSWER_ABORTED, productSystemChanges(&setup.abortRequested));
    discardInstallLog(&setup.installLog);
    CoUninitialize();
}

}  // namespace
