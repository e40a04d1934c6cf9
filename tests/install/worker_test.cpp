/*
 * Runs the install worker on a thread of its own against test archives and compares what it leaves
 * behind: its final message, exit code, message boxes, files, registry keys, install log and run
 * journal. The fixture fills the global setup state and gives the worker hidden windows; run()
 * then starts the thread and pumps this thread's messages until the outcome arrives. setup, the
 * archive bytes and eventAnswer are shared globals, so they must be filled before the worker
 * starts, and a loop that calls resetEngine gives setup its windows again. The rollback tests
 * compare a snapshot of the machine from before the run with one from after it, and the journal
 * tests write a journal by hand and let the next run deal with it.
 */
#include <gtest/gtest.h>
#include "engine_support.h"
#include <commctrl.h>
#include <algorithm>
#include "install/background_check.h"
#include "install/install_worker.h"
#include "install/product_system_changes.h"
#include "app/page_protocol.h"
#include "app/run_account.h"
#include "app/setup_error.h"
#include "common/exit_codes.h"
#include "install/journal_records.h"
#include "tests/payload/bad_names.h"
#include "tests/payload/sample_archive.h"

namespace {

// A hidden stand-in for the progress page (bars 2013 to 2015) and the main window.
struct Worker : ::testing::Test {
    // Named after the running test, so tests do not meet each other's files. Names are appended to
    // it directly, with no separator added.
    std::string folder;
    // Null until SetUp creates them. GoogleTest calls TearDown even when an ASSERT has ended SetUp
    // early, and DestroyWindow merely fails on null.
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
        // Must follow resetEngine, because the log path is built from the install folder in setup.
        snprintf(setup.installLogPath, sizeof setup.installLogPath, "%sJovMain.jsi", setup.installFolder);
        // With this answer the worker carries out its own default steps. Tests that set
        // ANSWER_DONE instead get a run that installs no files and writes only the log.
        eventAnswer = ANSWER_NOT_HANDLED;
        // These keys belong to the whole machine, not to the scratch folder, so what an
        // interrupted earlier run left would otherwise still be here.
        deleteRegistration();
        // Registers the progress bar window class; without it creating the bars below can fail.
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
        main = CreateWindowExA(0, "STATIC", "main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        page = CreateWindowExA(0, "STATIC", "page", WS_POPUP, 0, 0, 10, 10, main, nullptr, nullptr, nullptr);
        for (int id = 2013; id <= 2015; id++) {
            // For a child window the menu argument carries the control id, by which the bars are
            // found again through SendDlgItemMessageA.
            HWND bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD, 0, 0, 10, 10, page,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
            // A full bar therefore reads 200, the value the tests compare with.
            SendMessageA(bar, PBM_SETRANGE32, 0, 200);
        }
        setup.mainWindow = main;
        setup.pageWindow = page;
        setup.pageActive = 1;
    }
    void TearDown() override {
        // The page is a popup owned by main and would be destroyed with it, so it goes first,
        // while its handle is still valid.
        DestroyWindow(page);
        DestroyWindow(main);
        deleteRegistration();
    }
    static void deleteRegistration() {
        deleteRegTree(HKEY_LOCAL_MACHINE, "Software\\Jov Worker Company");
        deleteRegTree(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Jov Worker Product");
        deleteRegTree(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\JovMain.exe");
    }
    // Where the setup keeps the journal of a run of this product.
    static std::string journalFile() {
        // The path depends on the product name that setup holds at the time of the call, so a test
        // must not change the name between planting a journal and looking for it.
        char windows[MAX_PATH], path[JOURNAL_PATH_CAPACITY];
        GetWindowsDirectoryA(windows, sizeof windows);
        runJournalPath(path, windows, setup.productName);
        return path;
    }
    // Runs the worker and pumps messages until it posts its final message.
    MSG run() {
        // The windows belong to the calling thread, so what the worker posts to them lands in this
        // thread's queue and is seen only by pumping here. The final message is returned without
        // being dispatched. If none comes within 60 seconds the last message seen is returned, and
        // the caller's check of the message number reports it.
        HANDLE thread = CreateThread(nullptr, 0, InstallWorker, nullptr, 0, nullptr);
        MSG msg = {};
        DWORD start = GetTickCount();
        // The unsigned difference stays right when the tick count wraps round to zero.
        while (GetTickCount() - start < 60000) {
            if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                // Sleeps until a message arrives but for at most 50 ms, so the time limit is still
                // checked when nothing comes.
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
                continue;
            }
            if (msg.hwnd == main && (msg.message == WM_SETUP_INSTALLED || msg.message == WM_SETUP_BUTTON)) break;
            DispatchMessageA(&msg);
        }
        // The final message is posted before the thread has ended. Waiting here lets the worker
        // finish before the test reads setup or deletes what the worker uses.
        WaitForSingleObject(thread, 10000);
        CloseHandle(thread);
        return msg;
    }
    // The bar's position once the positions posted to it have been handled.
    int bar(int id) {
        // Posted positions wait in the queue until they are dispatched; a position read before
        // that would be an old one.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        return static_cast<int>(SendDlgItemMessageA(page, id, PBM_GETPOS, 0, 0));
    }
    std::string logFileText() {
        std::string bytes = readFileText(setup.installLogPath);
        // The log is scrambled on disk, so the bytes are turned back in place before a test
        // searches them for text.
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
    // The worker has released the text of the log it made for itself.
    EXPECT_EQ(nullptr, setup.installLog.text);

    std::string log = logFileText();
    // A result of 0 means that the log begins with this header, not just that it contains it. The
    // text ends inside the date line because the date changes with each run.
    EXPECT_EQ(0u, log.find("JovSetupInstallLog=\"1\",\"0\"\r\nName=\"Jov Worker Product\"\r\nVersion=\"4.5.6\"\r\nDatestamp=\""));
    for (const std::string& record :
         {"WF=\"" + product + "readme.txt\",\"c\"", "WL=\"" + std::string(setup.groupFolder) + "Jov Player\\Read Me.lnk\",\"f\"",
          std::string("WV=\"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Jov Worker Product\\UninstallString\",\"c\"")})
        EXPECT_NE(std::string::npos, log.find(record + "\r\n")) << record;
    // The run also places the uninstaller, but no record of the log may name it.
    EXPECT_EQ(std::string::npos, log.find("JOV_UI.EXE"));
}

TEST_F(Worker, CorruptArchiveStopsBeforeAnyFile) {
    // Flips a single bit near the end of the archive, which the integrity check must notice. SetUp
    // loads the archive again, so the damage does not reach the next test.
    archiveBytes()[archiveBytes().size() - 3] ^= 0x01;
    DialogAnswerer answerer;
    MSG msg = run();
    EXPECT_EQ(static_cast<UINT>(WM_SETUP_BUTTON), msg.message);
    EXPECT_EQ(static_cast<LPARAM>(BUTTON_LEAVE), msg.lParam);
    EXPECT_EQ(ExitUnreadable, setup.exitCode);
    EXPECT_EQ(std::vector<std::string>{setupErrorText(SETUP_ERROR_CORRUPT, nullptr)}, answerer.boxTexts());
    // Not even the folder exists, so the check came before the first change to the disk.
    EXPECT_FALSE(fileExists(setup.installFolder));
}

// Hand-made archives whose names break the rules (the packer would refuse them), and
// product texts that do: the corrupt message before anything is written. The same
// product without the bad name installs.
TEST_F(Worker, NamesAgainstTheRulesStopBeforeAnyFile) {
    std::vector<BadName> cases = badNames();
    // Goes one round past the last case on purpose: with three bad names, rounds 0 to 2 each use
    // one and round 3 has a null bad, the good product that must install.
    for (size_t i = 0; i <= cases.size(); i++) {
        const BadName* bad = i < cases.size() ? &cases[i] : nullptr;
        SCOPED_TRACE(bad ? bad->name + std::string(" = ") + (bad->value ? bad->value : "") : "good");
        ASSERT_EQ(0, loadArchiveBytes(archiveOf(productEntriesWith(bad))));
        // A folder for each round, so that the check for an empty folder below sees only what this
        // round wrote.
        std::string scratch = scratchFolder("BadName" + std::to_string(i));
        resetEngine(scratch);
        discardInstallLog(&setup.installLog);
        setup.mainWindow = main;
        setup.pageWindow = page;
        setup.pageActive = 1;
        strcpy(setup.versionText, "4.5.6");
        snprintf(setup.installLogPath, sizeof setup.installLogPath, "%sJovMain.jsi", setup.installFolder);
        // bad->text is the index into this table of setup's text buffers. NAME_ONLY and TYPE_TEXT
        // are skipped because their bad name is in the archive alone, and slot 0 has no buffer to
        // copy into.
        char* texts[] = {nullptr, setup.companyName, setup.productName, setup.versionText, setup.mainExe};
        if (bad && bad->text != NAME_ONLY && bad->text != TYPE_TEXT) strcpy(texts[bad->text], bad->value);

        DialogAnswerer answerer;
        MSG msg = run();
        if (!bad) {
            EXPECT_EQ(std::vector<std::string>{}, answerer.boxTexts());
            EXPECT_EQ(static_cast<UINT>(WM_SETUP_INSTALLED), msg.message);
            EXPECT_TRUE(fileExists(std::string(setup.installFolder) + "readme.txt"));
            deleteRegistration();
            continue;
        }
        EXPECT_EQ(static_cast<UINT>(WM_SETUP_BUTTON), msg.message);
        EXPECT_EQ(ExitUnreadable, setup.exitCode);
        EXPECT_EQ(std::vector<std::string>{setupErrorText(SETUP_ERROR_CORRUPT, nullptr)}, answerer.boxTexts());
        // The scratch folder itself is empty, so not even the install folder was made.
        EXPECT_EQ(std::vector<std::string>{}, folderNames(scratch));
        // Puts back the texts a case may have overwritten, so that the next round differs from the
        // good product in one point only. The version text is set at the top of each round.
        strcpy(setup.companyName, "Jov Worker Company");
        strcpy(setup.productName, "Jov Worker Product");
        strcpy(setup.mainExe, "JovMain.exe");
    }
}

// Start-up starts the check on a thread of its own; the worker waits for that verdict,
// and the copy writes what the check inflated.
TEST_F(Worker, CheckStartedAtStartUpGivesTheVerdictAndTheContent) {
    for (bool corrupt : {false, true}) {
        SCOPED_TRACE(corrupt ? "corrupt" : "sound");
        // Loaded afresh for each round, because the corrupt round changes the bytes in memory.
        ASSERT_EQ(0, loadTestArchive("engine.jsa"));
        resetEngine(scratchFolder(corrupt ? "early-corrupt" : "early-sound"));
        discardInstallLog(&setup.installLog);
        snprintf(setup.installLogPath, sizeof setup.installLogPath, "%sJovMain.jsi", setup.installFolder);
        setup.mainWindow = main;
        setup.pageWindow = page;
        setup.pageActive = 1;
        // The bit must be flipped before the check starts, since from then on another thread reads
        // these bytes.
        if (corrupt) archiveBytes()[archiveBytes().size() / 2] ^= 0x40;
        startBackgroundCheck();
        DialogAnswerer answerer;
        MSG msg = run();
        if (corrupt) {
            EXPECT_EQ(static_cast<UINT>(WM_SETUP_BUTTON), msg.message);
            EXPECT_EQ(std::vector<std::string>{setupErrorText(SETUP_ERROR_CORRUPT, nullptr)}, answerer.boxTexts());
            EXPECT_FALSE(fileExists(setup.installFolder));
            continue;
        }
        EXPECT_EQ(static_cast<UINT>(WM_SETUP_INSTALLED), msg.message);
        EXPECT_EQ(200, bar(2013));
        // Z: is the drive on which Wine shows the host's file system, so the fixture's source
        // files can be read through a host path.
        std::string sources = std::string("Z:") + JOV_FIXTURE_SOURCE_DIR + "\\files\\";
        for (const char* name : {"big.txt", "readme.txt"})
            EXPECT_EQ(readFileText(sources + name), readFileText(std::string(setup.installFolder) + name)) << name;
        EXPECT_EQ(readFileText(sources + "help.txt"), readFileText(std::string(setup.installFolder) + "Help\\help.txt"));
    }
}

TEST_F(Worker, AbortBeforeTheFirstFileTakesTheFoldersBackAndWritesNoLog) {
    // Set before the thread starts, so the worker finds the request already there the first time
    // it looks.
    setup.abortRequested = 1;
    DialogAnswerer answerer;
    MSG msg = run();
    EXPECT_EQ(static_cast<UINT>(WM_SETUP_BUTTON), msg.message);
    EXPECT_EQ(ExitCancelled, setup.exitCode);
    EXPECT_TRUE(answerer.boxTexts().empty());
    // The log would lie inside this folder, so its absence also shows that no log was written.
    EXPECT_FALSE(fileExists(setup.installFolder));
}

TEST_F(Worker, ScriptFailureAndLogFailureShowTheGenericError) {
    // In the first case the script itself fails. In the second the script succeeds, but the log
    // cannot be created because the folder Missing does not exist. The bad path stays in setup
    // afterwards, so that case has to come last.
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
    // With every event handled by the script, nothing else creates the folder the log goes into.
    CreateDirectoryA(setup.installFolder, nullptr);
    MSG msg = run();
    EXPECT_EQ(static_cast<UINT>(WM_SETUP_INSTALLED), msg.message);
    std::string log = logFileText();
    // Four line ends are the four header lines, the format line, Name, Version and Datestamp, with
    // no record after them.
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
         "Integrity check: setup file corrupt\r\nRollback: the changes of this run were undone\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The corrupt case has to come second, because the flipped bit stays in the archive.
        if (c.corrupt) archiveBytes()[archiveBytes().size() - 3] ^= 0x01;
        // Removes the log of the first case, so that the check below shows what this run did.
        DeleteFileA(setup.installLogPath);
        setup.mainWindow = nullptr;
        setup.pageWindow = nullptr;
        setup.silent = 1;
        snprintf(setup.accountPath, sizeof setup.accountPath, "%saccount.txt", folder.c_str());
        ASSERT_EQ(0, startAccount("first"));
        DialogAnswerer answerer;
        // Overwrites the code of the round before, so a worker that set none would be noticed.
        setup.exitCode = -1;
        // run() cannot be used here: it waits for a final message, and a silent worker posts none.
        // The end of the thread is the signal instead.
        HANDLE thread = CreateThread(nullptr, 0, InstallWorker, nullptr, 0, nullptr);
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 60000));
        CloseHandle(thread);
        setup.silent = 0;
        setup.accountPath[0] = '\0';
        EXPECT_EQ(c.code, setup.exitCode);
        EXPECT_TRUE(answerer.boxTexts().empty());
        // Compares the whole file, so the order of the steps and the line ends count as well.
        EXPECT_EQ(c.account, readFileText(folder + "account.txt"));
        EXPECT_EQ(!c.corrupt, fileExists(setup.installLogPath));
        MSG msg;
        // The two messages serve as the lower and upper bound of the filter, so other messages in
        // the queue do not matter.
        EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_SETUP_BUTTON, WM_SETUP_INSTALLED, PM_REMOVE));
    }
}

TEST_F(Worker, ProductSystemChangesRegisterTypesAndSeenDemo) {
    // The function is called directly on the test's thread, so the test itself sets up COM, which
    // shortcuts need, and the log that the changes are recorded in.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    createInstallLog(&setup.installLog, INSTALL_LOG_INITIAL_CAPACITY);
    EXPECT_EQ(ANSWER_DONE, productSystemChanges(&setup.abortRequested));
    EXPECT_EQ(std::string(setup.installFolder) + "JovMain.exe", setup.mainProgramPath);
    EXPECT_EQ("JovMedia", readRegValue(HKEY_CLASSES_ROOT, ".jov", nullptr).data);
    EXPECT_EQ("Jov_JSH", readRegValue(HKEY_CLASSES_ROOT, ".jsh", nullptr).data);
    RegValue seen = readRegValue(HKEY_LOCAL_MACHINE, "Software\\Jov Worker Company\\Jov Worker Product", "SeenDemo");
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), seen.type);
    // Built from a count because a literal of zero bytes would end at the first one; the value
    // must be exactly four zero bytes long.
    EXPECT_EQ(std::string(4, '\0'), seen.data);
    // With n = 3 this is 8 steps of 9, and 200 * 8 / 9 is 1600 / 9, cut to 177.
    EXPECT_EQ(200 * 8 / 9, bar(2015));  // n + 5 of n + 6 with the three links of stage 21
    // What the file types and the product value add is in the log for the uninstaller.
    std::string log = logText();
    for (const char* record : {"WV=\"HKLM\\Software\\Jov Worker Company\\Jov Worker Product\\SeenDemo\",\"c\"\r\n",
                               "CK=\"HKCR\\JovMedia\\shell\\Play with Jov Worker Product\\command\",\"c\"\r\n",
                               "WU=\"HKCR\\Jov_JSH\\shell\\Open with Jov Worker Product\\command\",\"c\"\r\n"})
        EXPECT_NE(std::string::npos, log.find(record)) << record;

    setup.abortRequested = 1;
    EXPECT_EQ(ANSWER_ABORTED, productSystemChanges(&setup.abortRequested));
    discardInstallLog(&setup.installLog);
    CoUninitialize();
}

// A fixed file time in the past. A file written during the test gets the present time, so finding
// this one again shows that the old file itself came back.
const uint64_t YEAR_2019 = 131900000000000000ull;

// What a run may change, taken before and after it.
struct MachineState {
    std::vector<std::string> files;
    // One entry for each key in the list in machineState, in that order, telling whether the key
    // exists.
    std::vector<bool> keys;
    std::string uninstaller;
    std::string appPath;  // the App Paths key's default value, "-" when it has none
    // Lets EXPECT_EQ compare two states.
    bool operator==(const MachineState& o) const {
        return files == o.files && keys == o.keys && uninstaller == o.uninstaller && appPath == o.appPath;
    }
};

const char APP_PATH_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\JovMain.exe";

MachineState machineState(const std::string& folder) {
    // The snapshot covers only the scratch folder, so the uninstaller in the Windows folder is
    // read separately.
    MachineState state{treeSnapshot(folder), {}, readFileText("C:\\windows\\JOV_UI.EXE"), "-"};
    for (const char* key : {"Software\\Jov Worker Company", "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Jov Worker Product",
                            "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\JovMain.exe"})
        state.keys.push_back(regKeyExists(HKEY_LOCAL_MACHINE, key));
    RegValue program = readRegValue(HKEY_LOCAL_MACHINE, APP_PATH_KEY, nullptr);
    state.appPath = program.exists ? program.data : "-";
    return state;
}

// GoogleTest finds this by the argument's namespace and uses it when a comparison fails. The
// uninstaller's content is compared but not printed, and long lines are cut to 120 characters, so
// two states can differ although their output looks the same.
void PrintTo(const MachineState& state, std::ostream* out) {
    for (const std::string& line : state.files) *out << "\n  " << line.substr(0, 120);
    for (bool key : state.keys) *out << "\n  key " << key;
    *out << "\n  App Paths " << state.appPath;
}

// A file of the run that is held open by another program without any sharing.
struct HeldFile {
    HANDLE handle;
    // With share 0 nobody else can open the file for reading, writing or deleting while the object
    // lives. A path that does not exist is not created, and then nothing is held.
    explicit HeldFile(const std::string& path, DWORD share = 0) {
        handle = CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    ~HeldFile() { CloseHandle(handle); }
};

TEST_F(Worker, FailureOrCancelAnywhereLeavesTheMachineAsItWas) {
    std::string product = setup.installFolder;
    // Each case makes the run fail at a different stage, so that the rollback has different
    // amounts of finished work to undo.
    const struct {
        const char* name;
        const char* held;  // a file another program holds: its question is cancelled
        bool groupBlocked;  // a file where the shortcut group's folder must go
    } cases[] = {
        {"a file of the second stage", "Data\\stage11.txt", false},
        {"a shortcut folder", nullptr, true},
        {"the uninstaller", "C:\\windows\\JOV_UI.EXE", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetEngine(folder);
        discardInstallLog(&setup.installLog);
        setup.mainWindow = main;
        setup.pageWindow = page;
        // An earlier version of one file and of one shortcut, which must come back, and
        // the held file.
        CreateDirectoryA(setup.installFolder, nullptr);
        // The held file of the first case lies in this folder, so it must exist before the file is
        // written.
        CreateDirectoryA((product + "Data").c_str(), nullptr);
        writeFileText(product + "readme.txt", "the earlier read-me", YEAR_2019);
        CreateDirectoryA(setup.desktopFolder, nullptr);
        writeFileText(std::string(setup.desktopFolder) + "Jov Playlist Templates.lnk", "an earlier shortcut", YEAR_2019);
        // And a registration of an earlier program, whose value must come back.
        HKEY earlier;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, APP_PATH_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &earlier, nullptr);
        // The size counts the closing zero, as REG_SZ data should: 22 characters and 1 make 23.
        RegSetValueExA(earlier, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("C:\\Earlier\\JovMain.exe"), 23);
        RegCloseKey(earlier);
        // A colon as the second character marks a full path, which is used as it is.
        // Data\stage11.txt is put below the install folder, and a null gives an empty string,
        // meaning that no file is held.
        std::string held = c.held && c.held[1] == ':' ? c.held : c.held ? product + c.held : "";
        if (!held.empty()) writeFileText(held, "held by another program", YEAR_2019);
        if (c.groupBlocked) {
            CreateDirectoryA(setup.groupFolder, nullptr);
            // A plain file with the name of the folder the shortcuts need, so that folder cannot
            // be created.
            writeFileText(std::string(setup.groupFolder) + "Jov Player", "in the way", 0);
        }
        // Taken after all the preparations, so the earlier files and the blocking file are part of
        // the state that must come back.
        MachineState before = machineState(folder);
        DialogAnswerer answerer;
        MSG msg;
        {
            // Without a file to hold, the name none is opened, which does not exist, so nothing is
            // locked. The block ends before the second snapshot, because the held file cannot be
            // read while the lock lasts.
            HeldFile lock(held.empty() ? product + "none" : held);
            msg = run();
        }
        EXPECT_EQ(static_cast<UINT>(WM_SETUP_BUTTON), msg.message);
        // A held file is named, and Cancel undoes the run as the failure does.
        std::string box = held.empty() ? setupErrorText(SETUP_ERROR_FILE_IO, nullptr)
                                       : "The file\r\n" + held +
                                             "\r\nis in use by another program and cannot be replaced.\r\n\r\n"
                                             "Close that program, then click Retry. Cancel stops the installation "
                                             "and undoes its changes.";
        EXPECT_EQ(std::vector<std::string>{box}, answerer.boxTexts());
        EXPECT_EQ(before, machineState(folder));
        // The uninstaller lies outside the scratch folder and has to be removed by hand, or it
        // would remain for later tests.
        if (!held.empty() && held[0] == 'C' && held.find("windows") != std::string::npos) DeleteFileA(held.c_str());
        // The held or blocking file of one case must not be there in the next.
        scratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
}

TEST_F(Worker, FileHeldWithReadAndWriteSharingIsWrittenInPlace) {
    std::string path = std::string(setup.installFolder) + "readme.txt";
    CreateDirectoryA(setup.installFolder, nullptr);
    writeFileText(path, "the earlier read-me", YEAR_2019);
    DialogAnswerer answerer;
    MSG msg;
    {
        // Sharing allows others to read and write but not to delete, and renaming needs delete
        // access. The worker therefore cannot swap a new file in and has to write into the
        // existing one.
        HeldFile lock(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
        // This check and the next prove the premise: the file really is held, and a rename really
        // is refused.
        ASSERT_NE(INVALID_HANDLE_VALUE, lock.handle);
        ASSERT_FALSE(MoveFileA(path.c_str(), (path + ".moved").c_str()));  // what the rename meets
        msg = run();
    }
    EXPECT_EQ(static_cast<UINT>(WM_SETUP_INSTALLED), msg.message);
    EXPECT_EQ(readFileText(std::string("Z:") + JOV_FIXTURE_SOURCE_DIR + "\\files\\readme.txt"), readFileText(path));
    // Writing in place must still give the file the time stored in the archive, not the time of
    // the run.
    EXPECT_EQ(entryTime(entryIndex(10, "readme.txt")), fileWriteTime(path));
    // Neither the temporary file, nor the old content set aside, nor the journal stays.
    std::vector<std::string> names = folderNames(setup.installFolder);
    // Temporary and set-aside files carry a tilde in their names, such as readme.txt.~j0 and
    // swap.txt.~k3.
    for (const std::string& name : names) EXPECT_EQ(std::string::npos, name.find('~')) << name;
    EXPECT_FALSE(fileExists(journalFile()));
}

TEST_F(Worker, JournalOfAKilledRunIsUndoneBeforeTheNextRun) {
    std::string product = setup.installFolder;
    std::string outside = folder + "outside.txt";
    CreateDirectoryA(setup.installFolder, nullptr);
    CreateDirectoryA((product + "Left").c_str(), nullptr);
    writeFileText(product + "Left\\big.bin", "the first 48 MB", 0);
    writeFileText(product + "readme.txt.~j0", "half a temporary file", 0);
    writeFileText(product + "keep.txt.~k0", "kept aside", YEAR_2019);  // its target was gone
    writeFileText(product + "swap.txt", "new content", 0);
    writeFileText(product + "swap.txt.~k3", "old content", YEAR_2019);  // aside, then replaced
    writeFileText(outside, "not below the journal's folder", 0);
    const std::string key = "Software\\Jov Worker Company\\Jov Worker Product\\Left";
    setRegValue(HKEY_LOCAL_MACHINE, key, "Value", "x");
    // One record to a line, its fields separated by tabs, in the order the killed run made its
    // changes. Later records build on earlier ones: the folder Left can go only after big.bin
    // inside it, and the new swap.txt must make way before swap.txt.~k3 can return to that name.
    // The last record has no line end, so it counts as cut short and the file it names stays.
    std::string journal = "D\t" + product + "Left\r\n" "F\t" + product + "Left\\big.bin\r\n" "T\t" + product +
                          "readme.txt.~j0\r\n" "A\t" + product + "keep.txt\t" + product + "keep.txt.~k0\r\n" "A\t" +
                          product + "swap.txt\t" + product + "swap.txt.~k3\r\n" "W\t" + product + "swap.txt\r\n" "F\t" +
                          outside + "\r\n" "K\tHKLM\\Software\\Jov Worker Company\r\n"
                          "K\tHKLM\\Software\\Jov Worker Company\\Jov Worker Product\r\n" "K\tHKLM\\" + key +
                          "\r\n" "V\tHKLM\\" + key + "\tValue\t-\r\n" "F\t" + product + "cut";
    writeFileText(journalFile(), journal, 0);
    writeFileText(product + "cut", "named on a line the kill cut short", 0);

    eventAnswer = ANSWER_DONE;  // the run itself then makes only its log
    EXPECT_EQ(static_cast<UINT>(WM_SETUP_INSTALLED), run().message);
    // What must be left: the new log, the file from the incomplete record, and the two files
    // brought back from their set-aside names. Left, big.bin and the temporary file are gone.
    std::vector<std::string> expected = {product + "JovMain.jsi", product + "cut", product + "keep.txt",
                                         product + "swap.txt"};
    std::vector<std::string> found;
    // A snapshot line starts with the path, and cutting at the first space leaves only that. This
    // works as long as no path here contains a space.
    for (const std::string& line : treeSnapshot(product)) found.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(expected, found);
    EXPECT_EQ("kept aside", readFileText(product + "keep.txt"));
    EXPECT_EQ("old content", readFileText(product + "swap.txt"));
    // The old time shows that the set-aside file itself came back, not a new file with its
    // content.
    EXPECT_EQ(YEAR_2019, fileWriteTime(product + "swap.txt"));
    // The journal names this file too, but it lies outside the install folder, so it must not be
    // deleted.
    EXPECT_TRUE(fileExists(outside));
    EXPECT_FALSE(regKeyExists(HKEY_LOCAL_MACHINE, "Software\\Jov Worker Company"));
    EXPECT_FALSE(fileExists(journalFile()));
}

// Journals that name what is not the product's: planted in the installation folder,
// which others may write, the setup never reads them; in the Windows folder they are
// undone only within the product's own keys. Either way everything outside stays.
TEST_F(Worker, PlantedJournalsChangeNothingOutsideTheProduct) {
    const std::string runKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    const std::string service = "System\\CurrentControlSet\\Services\\JovVictimSvc";
    const std::string other = "Software\\Jov Worker Company\\Other Product";
    const struct {
        HKEY root;
        std::string key;
        // Null stands for the key's default value.
        const char* name;
    } victims[] = {
        {HKEY_LOCAL_MACHINE, runKey, "JovSecurityAgent"}, {HKEY_LOCAL_MACHINE, service, "ImagePath"},
        {HKEY_LOCAL_MACHINE, service, "Start"},        {HKEY_LOCAL_MACHINE, other, "Path"},
        {HKEY_CLASSES_ROOT, "JovVictimClass\\shell\\open\\command", nullptr},
        {HKEY_CURRENT_USER, "Software\\JovVictim", "Setting"},
    };
    const std::string K = "K\t", V = "V\t";
    // Each case first claims a key as made by the run and then names a value of a victim. In all
    // but the last, the value lies in or below the claimed key, so the claim alone must not be
    // enough. In the last the claimed key is the product's own, but the value belongs to another
    // product.
    const struct {
        const char* what;
        std::string records;
    } cases[] = {
        {"a system key and a value below it", K + "HKLM\\Software\r\n" + V + "HKLM\\" + runKey + "\tJovSecurityAgent\t-\r\n"},
        {"a service's key and its values", K + "HKLM\\System\r\n" + K + "HKLM\\" + service + "\r\n" + V + "HKLM\\" +
                                               service + "\tImagePath\t-\r\n" + V + "HKLM\\" + service + "\tStart\t-\r\n"},
        {"old data for a value outside", K + "HKLM\\" + runKey + "\r\n" + V + "HKLM\\" + runKey + "\tJovSecurityAgent\t1:6576696c00\r\n"},
        {"another product of the same maker", K + "HKLM\\Software\\Jov Worker Company\r\n" + K + "HKLM\\" + other + "\r\n" +
                                                  V + "HKLM\\" + other + "\tPath\t-\r\n"},
        {"a class the product does not declare", K + "HKCR\\JovVictimClass\r\n" + V +
                                                     "HKCR\\JovVictimClass\\shell\\open\\command\t\t-\r\n"},
        {"a user's key", K + "HKCU\\Software\\JovVictim\r\n" + V + "HKCU\\Software\\JovVictim\tSetting\t-\r\n"},
        {"a key that existed before", K + "HKLM\\Software\\Jov Worker Company\\Jov Worker Product\r\n" + V + "HKLM\\" +
                                          other + "\tPath\t-\r\n"},
    };
    const std::string product = setup.installFolder, mine = product + "mine.txt";
    for (const auto& c : cases) {
        for (bool inProductFolder : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (inProductFolder ? ", in the product's folder" : ", in the Windows folder"));
            // Written again for every round, so a value lost in one round cannot affect the result
            // of the next.
            for (const auto& v : victims) setRegValue(v.root, v.key, v.name, "the victim's");
            CreateDirectoryA(setup.installFolder, nullptr);
            writeFileText(mine, "not the product's", 0);
            // Only the journal in the product's folder names this file. A journal in the Windows
            // folder may rightly undo files below the install folder, as the test before this one
            // shows, so there the file could not be expected to stay.
            std::string journal = c.records + (inProductFolder ? "F\t" + mine + "\r\n" : "");
            writeFileText(inProductFolder ? product + "JovSetup run journal.jsj" : journalFile(), journal, 0);
            eventAnswer = ANSWER_DONE;
            resetEngine(folder);
            discardInstallLog(&setup.installLog);
            setup.mainWindow = main;
            setup.pageWindow = page;
            EXPECT_EQ(static_cast<UINT>(WM_SETUP_INSTALLED), run().message);
            for (const auto& v : victims)
                EXPECT_EQ("the victim's", readRegValue(v.root, v.key, v.name).data) << v.key << " " << (v.name ? v.name : "");
            EXPECT_TRUE(fileExists(mine));
            EXPECT_FALSE(fileExists(journalFile()));
            // The next round tests the other location and must start without this journal.
            DeleteFileA((product + "JovSetup run journal.jsj").c_str());
        }
    }
    deleteRegTree(HKEY_LOCAL_MACHINE, service);
    HKEY key;
    // The Run key belongs to Windows and may hold values of other programs, so only the test's own
    // value is removed, not the key.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, runKey.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, "JovSecurityAgent");
        RegCloseKey(key);
    }
    deleteRegTree(HKEY_CLASSES_ROOT, "JovVictimClass");
    deleteRegTree(HKEY_CURRENT_USER, "Software\\JovVictim");
}

// The log's date is Windows' local time, whatever time zone a TZ variable names for the
// C runtime.
TEST_F(Worker, LogDateIsWindowsLocalTime) {
    // Moves the C runtime's idea of local time to 11 hours behind UTC, so a date made with its
    // functions would normally differ from the one GetLocalTime gives.
    _putenv("TZ=XYZ+11");
    _tzset();
    eventAnswer = ANSWER_DONE;
    CreateDirectoryA(setup.installFolder, nullptr);
    auto now = [] {
        SYSTEMTIME t;
        GetLocalTime(&t);
        // wMonth counts from 1, so January is entry 0.
        static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        char text[32];
        // Stops at the minute and leaves the closing quote off, so it matches as the beginning of
        // the date in the log.
        snprintf(text, sizeof text, "Datestamp=\"%02u %s %04u %02u:%02u", t.wDay, months[t.wMonth - 1], t.wYear,
                 t.wHour, t.wMinute);
        return std::string(text);
    };
    // The minute may change during the run: if it starts at 10:59 and ends at 11:00, either time
    // is right, so the log may contain the one from before or the one from after.
    std::string before = now();
    EXPECT_EQ(static_cast<UINT>(WM_SETUP_INSTALLED), run().message);
    std::string after = now();
    // An empty assignment removes the variable, and _tzset makes the runtime read the zone again.
    // The environment belongs to the whole process, so later tests would otherwise keep the false
    // zone.
    _putenv("TZ=");
    _tzset();
    std::string log = logFileText();
    EXPECT_TRUE(log.find(before) != std::string::npos || log.find(after) != std::string::npos)
        << before << " or " << after << " in\n" << log;
}

}  // namespace
