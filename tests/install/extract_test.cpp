/*
 * Runs the engine's extraction against real files and checks what it leaves behind: content, file
 * times, log records, questions asked and names in the folder. The Extract fixture loads
 * engine.jsa anew and gives each test a scratch folder named after it, with an empty log and an
 * existing product folder. Tests mostly prepare the disk, start a DialogAnswerer where a dialog
 * may open, call extractEntry or runCopyStages, and compare the outcome with a table. Those that
 * loop over cases call resetEngine for each, so that records and remembered answers do not pass
 * from one case to the next. The last test stands outside the fixture, because it needs links made
 * beforehand in a fixed folder.
 */
#include <gtest/gtest.h>
#include <string.h>
#include "engine_support.h"
#include "install/engine_flags.h"
#include "install/extract_entry.h"
#include "install/file_date.h"
#include "install/file_write.h"
#include "install/restart_replacements.h"
#include "install/run_journal.h"
#include "payload/payload_format.h"
#include "app/page_protocol.h"
#include "common/size_text.h"
#include "resources/newer_file_ids.h"

namespace {

// This has to equal the content of mode.txt in the archive. The two texts differ in length too, 29
// bytes against 20, so a returned size also tells which one was written.
const std::string NEW_CONTENT = "new content from the archive\n";
const std::string OLD_CONTENT = "what was on the disk";

// Windows' list of what it renames or deletes at the restart, its strings joined by '|'.
std::string pendingRenames() {
    char list[16384] = "";
    // Two bytes fewer than the array, which is zeroed, so the text has an end even when the list
    // fills all the room offered.
    DWORD size = sizeof list - 2;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, KEY_QUERY_VALUE,
                      &key) != ERROR_SUCCESS)
        return "";
    LONG read = RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, nullptr, reinterpret_cast<BYTE*>(list),
                                 &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS) return "";
    // The value is a run of strings with a NUL behind each and one more at the end. All bytes but
    // the last are looked at, so "a\0b\0\0", 5 bytes, becomes "a|b|" and can be searched as one
    // string. Without this a search would end at the first name.
    for (DWORD i = 0; i + 1 < size; i++)
        if (!list[i]) list[i] = '|';
    return list;
}

// The base of most tests here. Loading the archive in SetUp also undoes what an earlier test
// patched into its bytes.
struct Extract : ::testing::Test {
    std::string folder, product;
    void SetUp() override {
        ASSERT_EQ(0, loadTestArchive("engine.jsa"));
        folder = scratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        resetEngine(folder);
        strcpy(setup.productName, "Jov Extract Test");  // names the run journal
        product = setup.installFolder;
        // The product folder exists from the start, so a test that wants to see it created has to
        // remove it first.
        CreateDirectoryA(product.c_str(), nullptr);
    }
    int32_t extractStage(int32_t stage) {
        int32_t index = entryIndex(stage, "mode.txt");
        // The overwrite mode comes from the "?Mode" property of the stage, so the choice of stage
        // is the choice of mode; the file has the same name in each.
        return extractEntry(nullptr, index, nullptr, copyModeFlags(propertyText(payload, stage, "?Mode")));
    }
};

// In mode n a file less than 60 seconds newer than the entry counts as having the same time: at 59
// it is replaced with the record r, at 60 the question comes. A file 60 seconds older is replaced
// with the record u. Modes e and f ask nothing: one keeps what is there, the other replaces it.
TEST_F(Extract, OverwriteModesAndTheSixtySecondRule) {
    const struct {
        const char* what;
        int32_t stage;
        bool present;
        int64_t diskMinusEntry;  // seconds
        const char* record;      // the record after the path, e.g. "\",\"r\""
        bool replaced;
        int questions;
    } cases[] = {
        {"e keeps an older file", 30, true, -3600, "FEF=", false, 0},
        {"e keeps a newer file", 30, true, 3600, "FEF=", false, 0},
        {"e writes an absent file", 30, false, 0, "WF=c", true, 0},
        {"f replaces a newer file unasked", 31, true, 300, "WF=o", true, 0},
        {"n replaces 59 s newer as the same time", 32, true, 59, "WF=r", true, 0},
        {"n asks for 60 s newer (No, Keep)", 32, true, 60, "FNF=", false, 1},
        {"n replaces an older file", 32, true, -60, "WF=u", true, 0},
        {"n same time", 32, true, 0, "WF=r", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the log and any remembered answer, so that the last line of the log belongs to
        // this case.
        resetEngine(folder);
        std::string path = product + "mode.txt";
        DeleteFileA(path.c_str());
        uint64_t time = entryTime(entryIndex(c.stage, "mode.txt"));
        // Times count in units of 100 ns. The arithmetic is unsigned, but a negative difference
        // still comes out right by wrapping: -3600 gives the entry's time less 36,000,000,000
        // units, one hour.
        if (c.present) writeFileText(path, OLD_CONTENT, time + c.diskMinusEntry * SECONDS);
        // The answer is Keep, so a question asked where none is expected shows twice, in the count
        // and in the old content left on disk.
        DialogAnswerer answerer(IDC_NEWER_KEEP);
        int32_t n = extractStage(c.stage);
        // The result is the number of bytes written, and 0 for a file that was kept.
        EXPECT_EQ(c.replaced ? static_cast<int32_t>(NEW_CONTENT.size()) : 0, n);
        EXPECT_EQ(c.replaced ? NEW_CONTENT : OLD_CONTENT, readFileText(path));
        EXPECT_EQ(c.questions, answerer.newerFileQuestions());
        std::string kind = c.record;
        // Builds the expected line from the short form: "WF=r" becomes WF="<path>","r", while
        // "FNF=", with nothing behind its '=', becomes FNF="<path>" without a second value.
        std::string expected = kind.substr(0, kind.find('=')) + "=\"" + path + "\"";
        if (kind.size() > kind.find('=') + 1) expected += ",\"" + kind.substr(kind.find('=') + 1) + "\"";
        std::vector<std::string> lines = logLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(expected, lines.back());
        if (c.replaced) {
            // A replaced file bears the time of its entry and not that of the writing; the next
            // run compares against this time.
            EXPECT_EQ(time, fileWriteTime(path));
        }
    }
}

TEST_F(Extract, NewerFileAnswersAndTheirMemory) {
    const struct {
        int button;
        bool replaced;
        int32_t remembered;
    } cases[] = {
        {IDC_NEWER_REPLACE, true, 0},
        {IDC_NEWER_REPLACE_ALL, true, 1},
        {IDC_NEWER_KEEP, false, 0},
        {IDC_NEWER_KEEP_ALL, false, -1},
    };
    std::string path = product + "mode.txt";
    uint64_t time = entryTime(entryIndex(32, "mode.txt"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        resetEngine(folder);
        writeFileText(path, OLD_CONTENT, time + 3600 * SECONDS);
        DialogAnswerer answerer(c.button);
        extractStage(32);
        EXPECT_EQ(c.replaced ? NEW_CONTENT : OLD_CONTENT, readFileText(path));
        // Only the two answers for all files are remembered, 1 for replacing and -1 for keeping. A
        // single answer leaves 0, so the next newer file is asked about again.
        EXPECT_EQ(c.remembered, setup.newerFileAnswer);
        ASSERT_EQ(1, answerer.newerFileQuestions());
        // The dialog shows two pairs of path and details. The path is the same in both, since the
        // file on disk and the entry share one target; the details are those of the disk file in
        // text 1 and those of the entry in text 3.
        EXPECT_EQ(path, answerer.newerFileTexts[0]);
        EXPECT_EQ(path, answerer.newerFileTexts[2]);
        char diskDate[FILE_DATE_CAPACITY], entryDate[FILE_DATE_CAPACITY];
        formatFileDate(time + 3600 * SECONDS, diskDate);
        formatFileDate(time, entryDate);
        EXPECT_EQ(std::string(diskDate) + " (" + formatSize(OLD_CONTENT.size()) + ")", answerer.newerFileTexts[1]);
        EXPECT_EQ(std::string(entryDate) + " (" + formatSize(NEW_CONTENT.size()) + ")", answerer.newerFileTexts[3]);

        // A second newer file: the "all" answers decide without a dialog.
        writeFileText(path, OLD_CONTENT, time + 3600 * SECONDS);
        extractStage(32);
        // The count runs over both extractions of the case: 1 when the first answer was
        // remembered, 2 when the second file had to be asked about as well.
        int expectedQuestions = c.remembered ? 1 : 2;
        EXPECT_EQ(expectedQuestions, answerer.newerFileQuestions());
        if (c.remembered) {
            EXPECT_EQ(c.replaced ? NEW_CONTENT : OLD_CONTENT, readFileText(path));
        }
    }
}

// The answerer sends IDCANCEL first and clicks Replace only afterwards. One question counted, and
// not closed by Escape, shows that the dialog stayed open until a real answer came.
TEST_F(Extract, EscapeLeavesTheQuestionOpen) {
    std::string path = product + "mode.txt";
    writeFileText(path, OLD_CONTENT, entryTime(entryIndex(32, "mode.txt")) + 3600 * SECONDS);
    DialogAnswerer answerer(IDC_NEWER_REPLACE);
    answerer.escapeFirst = true;
    EXPECT_GT(extractStage(32), 0);
    EXPECT_EQ(1, answerer.newerFileQuestions());
    EXPECT_FALSE(answerer.escapeClosed);
    EXPECT_EQ(NEW_CONTENT, readFileText(path));
}

TEST_F(Extract, EntryWithoutFileTimeIsOlderThanAnyFileAndKeepsItsCreationTime) {
    int32_t index = entryIndex(33, "mode.txt");
    // From here on the entry has no time of its own. The first extraction finds no file, so there
    // is nothing to compare and nothing to ask.
    patchEntryFileTime(index, 0);
    std::string path = product + "mode.txt";
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    uint64_t before = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;

    DialogAnswerer answerer(IDC_NEWER_REPLACE);
    EXPECT_EQ(static_cast<int32_t>(NEW_CONTENT.size()), extractEntry(nullptr, index, nullptr, 0));
    EXPECT_EQ(0, answerer.newerFileQuestions());
    // The 5 seconds allow for a file time slightly behind the clock read before. A missing file
    // would give 0 and fail here.
    EXPECT_GE(fileWriteTime(path) + 5 * SECONDS, before);

    // A file a whole year old still counts as newer than an entry without a time, so the question
    // comes and the record is o, as for any newer file that is replaced.
    writeFileText(path, OLD_CONTENT, before - 86400 * 365 * SECONDS);
    EXPECT_EQ(static_cast<int32_t>(NEW_CONTENT.size()), extractEntry(nullptr, index, nullptr, 0));
    EXPECT_EQ(1, answerer.newerFileQuestions());
    EXPECT_EQ("WF=\"" + path + "\",\"o\"", logLines().back());
    // The new file must carry the present time, not the year-old one of the file it replaced.
    EXPECT_GE(fileWriteTime(path) + 5 * SECONDS, before);
}

TEST_F(Extract, ReadOnlyFileIsReplacedByAWritableOne) {
    std::string path = product + "mode.txt";
    // An hour older than the entry, so mode n replaces it without a question; the read-only
    // attribute alone stands in the way.
    writeFileText(path, OLD_CONTENT, entryTime(entryIndex(32, "mode.txt")) - 3600 * SECONDS);
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_GT(extractStage(32), 0);
    EXPECT_EQ(NEW_CONTENT, readFileText(path));
    EXPECT_FALSE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ("WF=\"" + path + "\",\"u\"", logLines().back());
}

// A file that another program holds without any sharing can be neither renamed nor
// written. The wizard names it; Cancel stops the run with the file whole and nothing
// left beside it. An unattended run leaves the new content beside it for Windows to
// move into place at the restart, and logs that copy for an uninstall before then.
TEST_F(Extract, FileHeldWithoutSharing) {
    const std::string path = product + "mode.txt", waiting = path + ".~j0";
    // Folder records name the folder without its closing backslash; the e marks one that was
    // already there.
    const std::string base = product.substr(0, product.size() - 1);
    const std::string folderRecord = "CD=\"" + base + "\",\"e\"";
    const struct {
        const char* what;
        int32_t silent;
        int32_t result;  // of extractEntry: -1, or the bytes written
        std::vector<std::string> names, log;
        int32_t abortRequested, restartNeeded;
    } cases[] = {
        {"wizard, Cancel", 0, -1, {"mode.txt"}, {folderRecord}, 1, 0},
        {"unattended", 1, static_cast<int32_t>(NEW_CONTENT.size()), {"mode.txt", "mode.txt.~j0"},
         {folderRecord, "WF=\"" + path + "\",\"c\"", "WF=\"" + waiting + "\",\"t\""}, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        resetEngine(folder);
        // Set after resetEngine, which does not touch this field.
        setup.silent = c.silent;
        writeFileText(path, OLD_CONTENT, 0);
        std::vector<std::string> boxes;
        int32_t result;
        {
            DialogAnswerer answerer;
            // A share mode of 0 refuses every other opening of the file, even one for renaming or
            // deleting it, as long as this handle is open.
            HANDLE lock = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, lock);
            result = extractStage(32);
            // Has to be closed before the checks below, which read the same file and would be
            // locked out too.
            CloseHandle(lock);
            // Copied out while the answerer still lives; its texts go with it at the end of this
            // block.
            boxes = answerer.boxTexts();
        }
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.silent ? 0u : 1u, boxes.size());
        if (!c.silent && !boxes.empty()) {
            EXPECT_NE(std::string::npos, boxes[0].find(path + "\r\nis in use")) << boxes[0];
        }
        EXPECT_EQ(OLD_CONTENT, readFileText(path));
        EXPECT_EQ(c.names, folderNames(product));
        EXPECT_EQ(c.log, logLines());
        EXPECT_EQ(c.abortRequested, setup.abortRequested);
        EXPECT_EQ(c.restartNeeded, setup.restartNeeded);
        if (c.silent) {
            EXPECT_EQ(NEW_CONTENT, readFileText(waiting));
            // The new content waits in its own file, and Windows' list must name that file, or
            // nothing would move it into place at the restart.
            EXPECT_NE(std::string::npos, pendingRenames().find(waiting));
            // What a rollback does: the entry leaves Windows' list.
            withdrawRestartReplacements();
            EXPECT_EQ(std::string::npos, pendingRenames().find(waiting));
            DeleteFileA(waiting.c_str());
        }
    }
    // The setting is process-wide, and a later test would otherwise run unattended and show no
    // message box.
    setup.silent = 0;
}

// A folder the run made is written into without a look first; a name another program
// took there meanwhile is still a file on disk like any other: asked about, kept or
// replaced, and put back as it was when the run is rolled back.
TEST_F(Extract, AFileAnotherProgramPutsIntoAFolderOfTheRunIsNotTakenForOurs) {
    int32_t planted = entryIndex(40, "patchme\\escape.txt");
    // The new name has 16 characters and the old one 18, so it fits. It puts the entry into Help,
    // the folder that another entry will have created by then.
    patchEntryName(planted, "Help\\planted.txt");
    const std::string help = product + "Help\\", path = help + "planted.txt";
    const struct {
        const char* what;
        int64_t diskMinusEntry;  // seconds
        std::string record;
        int questions;
        std::string content;  // before the rollback
    } cases[] = {
        {"a newer file is asked about and kept", 3600, "FNF=\"" + path + "\"", 1, OLD_CONTENT},
        {"an older file is replaced", -3600, "WF=\"" + path + "\",\"u\"", 0, NEW_CONTENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileA(path.c_str());
        // Works only on an empty folder, hence after the file is deleted. Help has to be absent,
        // or it would not be a folder this run made.
        RemoveDirectoryA(help.c_str());
        resetEngine(folder);
        // The journal has to run before the first extraction, since the rollback at the end undoes
        // what was done from here on.
        ASSERT_EQ(0, startRunJournal());
        // Makes the run create Help itself. Only then is the other program's file put there, which
        // is the order this test is about.
        ASSERT_GT(extractEntry(nullptr, entryIndex(10, "Help\\help.txt"), nullptr, 0), 0);
        writeFileText(path, OLD_CONTENT, entryTime(planted) + c.diskMinusEntry * SECONDS);
        DialogAnswerer answerer(IDC_NEWER_KEEP);
        extractEntry(nullptr, planted, nullptr, 0);
        EXPECT_EQ(c.questions, answerer.newerFileQuestions());
        EXPECT_EQ(c.record, logLines().back());
        EXPECT_EQ(c.content, readFileText(path));
        rollbackRun();
        // Kept or replaced, the other program's file has its old content again after the rollback.
        // Help remains because of that file, while the run's own help.txt is gone from it.
        EXPECT_EQ(OLD_CONTENT, readFileText(path));
        EXPECT_EQ(std::vector<std::string>{"planted.txt"}, folderNames(help));
    }
}

TEST_F(Extract, DeflatedEntryWithSubfolderCreatesTheFolderFirst) {
    EXPECT_GT(extractEntry(nullptr, entryIndex(10, "big.txt"), nullptr, 0), 0);
    // Compared with the source file the archive was built from, so a mistake in unpacking cannot
    // hide on both sides.
    EXPECT_EQ(readFileText(std::string("Z:") + JOV_FIXTURE_SOURCE_DIR + "\\files\\big.txt"),
              readFileText(product + "big.txt"));
    // Begins a new log, so the list below holds the records of the second extraction alone. The
    // folder has to be logged ahead of the file in it.
    resetEngine(folder);
    EXPECT_GT(extractEntry(nullptr, entryIndex(10, "Help\\help.txt"), nullptr, 0), 0);
    std::vector<std::string> expected = {"CD=\"" + product + "Help\",\"c\"",
                                         "WF=\"" + product + "Help\\help.txt\",\"c\""};
    EXPECT_EQ(expected, logLines());
}

// The payload read through a source, as the setup reads its own file: the file gets
// the source's bytes, and a source that gives other bytes than the check saw, or none,
// leaves no file, and an existing one as it was.
struct FileSource {
    std::vector<unsigned char> bytes;
    // The start value lies beyond the end of a test archive, so no read fails until a test sets a
    // position inside it.
    uint32_t failAt = 0xFFFFFFFF;
    static int read(void* context, uint32_t at, void* buffer, uint32_t length) {
        FileSource* s = static_cast<FileSource*>(context);
        // Refuses a read past the end, summed in 64 bits so that it cannot wrap, and one whose
        // range contains failAt. With failAt at 100, a read of 10 bytes at 90 ends just before it
        // and succeeds; one of 11 bytes fails.
        if (at + static_cast<uint64_t>(length) > s->bytes.size() || (at <= s->failAt && s->failAt - at < length))
            return 1;
        memcpy(buffer, s->bytes.data() + at, length);
        return 0;
    }
};

TEST_F(Extract, ContentReadThroughASourceIsWrittenOnlyWhenItIsWhatTheCheckSaw) {
    enum Change { SAME, CHANGED, UNREADABLE };
    struct Case { const char* name; Change change; bool existing; };
    const Case cases[] = {
        {"readme.txt", SAME, false},       {"big.txt", SAME, false},
        {"readme.txt", CHANGED, false},    {"big.txt", CHANGED, false},
        {"readme.txt", UNREADABLE, false}, {"big.txt", UNREADABLE, false},
        {"readme.txt", CHANGED, true},     {"big.txt", UNREADABLE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " change " << c.change << " existing " << c.existing);
        ASSERT_EQ(0, loadTestArchive("engine.jsa"));
        // The position in the table names the folder, source0 to source7, so each case starts with
        // an empty one.
        resetEngine(scratchFolder("source" + std::to_string(&c - cases)));
        std::string installed = setup.installFolder;
        CreateDirectoryA(installed.c_str(), nullptr);
        std::string path = installed + c.name;
        if (c.existing) writeFileText(path, OLD_CONTENT, 0);
        int32_t index = entryIndex(10, c.name);
        PayloadEntryHeader record;
        ASSERT_EQ(1, entryRecord(payload, index, &record));
        // A byte in the middle of the stored content: with the header at 1000, 60 bytes of header
        // and 200 of content, that is 1160. The damage is thus met after the reading has begun,
        // when part of the content may already be written.
        uint32_t data = record.headerOffset + record.headerLength + record.storedSize / 2;
        FileSource file;
        // The source has a copy of its own. Changing it leaves the loaded archive as it was, so
        // the two differ in the way a file changed after the check would.
        file.bytes = archiveBytes();
        if (c.change == CHANGED) file.bytes[data] ^= 0x01;
        if (c.change == UNREADABLE) file.failAt = data;
        ASSERT_EQ(0, readArchiveThrough(&payload, ArchiveSource{FileSource::read, &file}));

        // ForceOverwrite keeps the existing, newer file from bringing up a question, which nobody
        // would answer in this test.
        int32_t written = extractEntry(nullptr, index, nullptr, ForceOverwrite);
        if (c.change == SAME) {
            EXPECT_EQ(static_cast<int32_t>(record.unpackedSize), written);
            EXPECT_EQ(readFileText(std::string("Z:") + JOV_FIXTURE_SOURCE_DIR + "\\files\\" + c.name), readFileText(path));
        } else {
            EXPECT_EQ(-1, written);
            // The folder listing also shows that no half-written file was left beside the target.
            EXPECT_EQ(c.existing ? std::vector<std::string>{c.name} : std::vector<std::string>{}, folderNames(installed));
            EXPECT_EQ(c.existing ? OLD_CONTENT : "", readFileText(path));
        }
    }
}

// Content proved only at its end is written beside a new file's target and appears
// there only when it is put in place; a name another program takes meanwhile is left
// to it.
TEST_F(Extract, AStagedNewFileAppearsOnlyWhenItIsPutInPlace) {
    enum End { FINISHED, TAKEN_MEANWHILE, DISCARDED };
    for (End end : {FINISHED, TAKEN_MEANWHILE, DISCARDED}) {
        SCOPED_TRACE(end);
        std::string path = product + "staged.txt";
        DeleteFileA(path.c_str());
        FileWrite write;
        ASSERT_EQ(0, openFileWrite(&write, path.c_str(), false, true));
        ASSERT_EQ(0, writeFilePiece(&write, NEW_CONTENT.data(), static_cast<uint32_t>(NEW_CONTENT.size())));
        // Until it is finished the content is found only under the name with .~j0 added; the
        // target itself does not exist yet.
        EXPECT_EQ(std::vector<std::string>{"staged.txt.~j0"}, folderNames(product));
        // Another program takes the name between the writing and the placing, the one moment at
        // which a look before the writing would not help.
        if (end == TAKEN_MEANWHILE) writeFileText(path, OLD_CONTENT, 0);
        if (end == DISCARDED) {
            discardFileWrite(&write);
            EXPECT_EQ(std::vector<std::string>{}, folderNames(product));
            continue;
        }
        // A taken name is reported by a result of its own and not overwritten. In both cases the
        // waiting file is gone afterwards, as the listing below shows.
        EXPECT_EQ(end == FINISHED ? 0 : FILE_WRITE_TAKEN, finishFileWrite(&write, entryTime(0)));
        EXPECT_EQ(std::vector<std::string>{"staged.txt"}, folderNames(product));
        EXPECT_EQ(end == FINISHED ? NEW_CONTENT : OLD_CONTENT, readFileText(path));
    }
}

TEST_F(Extract, NamesReachingOutsideTheFolderAreRefused) {
    // Names that climb out at the start or halfway, with either kind of slash, or that begin at
    // the root or at a drive. The two with e.tx are cut to 18 characters, the length of the name
    // they replace, because patchEntryName takes none longer.
    const char* names[] = {"..\\escape.txt", "\\escape.txt", "C:\\escape.txt", "C:escape.txt",
                           "patchme\\..\\..\\e.tx", "patchme/../../e.tx", ""};
    int32_t index = entryIndex(40, "patchme\\escape.txt");
    for (const char* name : names) {
        SCOPED_TRACE(name);
        patchEntryName(index, name);
        EXPECT_EQ(-1, extractEntry(nullptr, index, nullptr, 0));
    }
    // The places where these names would have landed: ..\escape.txt beside the product folder, and
    // patchme\..\..\e.tx there too, since its first .. only cancels patchme.
    EXPECT_FALSE(fileExists(folder + "escape.txt"));
    EXPECT_FALSE(fileExists(folder + "e.tx"));
    EXPECT_FALSE(fileExists("C:\\escape.txt"));
    EXPECT_FALSE(fileExists("C:\\jovtest\\e.tx"));
    // Not even the folder patchme may be created: a name has to be refused before anything is made
    // on disk or logged.
    EXPECT_TRUE(folderNames(product).empty());
    EXPECT_TRUE(logLines().empty());
}

TEST_F(Extract, BaseFolderMustBeAFolderOnADrive) {
    int32_t index = entryIndex(32, "mode.txt");
    for (const char* base : {"", "\\", "relative\\", "\\\\server\\share\\"}) {
        SCOPED_TRACE(base);
        // Each base is tried in both ways it can arrive, as the installation folder used when the
        // argument is null and as the argument itself.
        strcpy(setup.installFolder, base);
        EXPECT_EQ(-1, extractEntry(nullptr, index, nullptr, 0));
        EXPECT_EQ(-1, extractEntry(nullptr, index, base, 0));
    }
    EXPECT_FALSE(fileExists("C:\\mode.txt"));
    EXPECT_TRUE(logLines().empty());
}

TEST_F(Extract, PathLongerThan255CharactersIsRefused) {
    // Fetched by its position in the stage, since its name is too long to write out here.
    int32_t index = nthEntry(payload, 42, 0);
    EXPECT_EQ(-1, extractEntry(nullptr, index, nullptr, 0));
    EXPECT_TRUE(folderNames(product).empty());
    EXPECT_TRUE(logLines().empty());
}

TEST_F(Extract, NoLogAndKeepNewerSilentlyLeaveNoTraceAndAskNothing) {
    // extractEntry has to supply the missing backslash; otherwise the file would land beside the
    // folder under a joined name.
    std::string target = folder + "Windows";  // no trailing backslash
    CreateDirectoryA(target.c_str(), nullptr);
    int32_t index = entryIndex(2, "JOV_UI.EXE");
    std::string path = target + "\\JOV_UI.EXE";
    writeFileText(path, OLD_CONTENT, entryTime(index) + 3600 * SECONDS);
    DialogAnswerer answerer(IDC_NEWER_REPLACE);
    // An hour newer would normally bring the question. With these flags the file is kept without
    // one, and the result 0 says that nothing was written.
    EXPECT_EQ(0, extractEntry(nullptr, index, target.c_str(), NoLog | KeepNewerSilently));
    EXPECT_EQ(OLD_CONTENT, readFileText(path));
    DeleteFileA(path.c_str());
    // With the file gone the same flags do write it, all 2048 bytes, and still without a record in
    // the log.
    EXPECT_EQ(2048, extractEntry(nullptr, index, target.c_str(), NoLog | KeepNewerSilently));
    EXPECT_EQ(0, answerer.newerFileQuestions());
    EXPECT_TRUE(logLines().empty());
}

TEST_F(Extract, CopyStagesMakeFoldersThenCopyEveryStageExceptMode) {
    // Removed so that the run has to create it: the first record is then a c, and later mentions
    // of the same folder are an e.
    RemoveDirectoryA(product.c_str());
    EXPECT_EQ(ANSWER_DONE, runCopyStages());
    std::string base = product.substr(0, product.size() - 1);
    // The order is part of the check. All folders of the first step come before any file, a parent
    // before its child, as with Skins and Skins\Dark; a folder needed later, such as Help, is
    // logged just before its first file.
    std::vector<std::string> expected = {
        "CD=\"" + base + "\",\"c\"",
        "CD=\"" + product + "Templates\",\"c\"",
        "CD=\"" + product + "Skins\",\"c\"",
        "CD=\"" + product + "Skins\\Dark\",\"c\"",
        "CD=\"" + base + "\",\"e\"",
        "WF=\"" + product + "readme.txt\",\"c\"",
        "CD=\"" + product + "Help\",\"c\"",
        "WF=\"" + product + "Help\\help.txt\",\"c\"",
        "CD=\"" + base + "\",\"e\"",
        "WF=\"" + product + "big.txt\",\"c\"",
        "CD=\"" + product + "Data\",\"c\"",
        "WF=\"" + product + "Data\\stage11.txt\",\"c\"",
    };
    EXPECT_EQ(expected, logLines());
    // "?Mode" is read as a property of the stage and must not be written as a file.
    EXPECT_FALSE(fileExists(product + "?Mode"));
}

TEST_F(Extract, CopyStagesStopAtTheFirstPollAfterTheFolders) {
    // Set before the start, yet the folders are still made: the request is first looked at when
    // the files are due.
    setup.abortRequested = 1;
    EXPECT_EQ(ANSWER_ABORTED, runCopyStages());
    EXPECT_TRUE(fileExists(product + "Skins\\Dark"));
    EXPECT_FALSE(fileExists(product + "readme.txt"));
}

TEST_F(Extract, CopyStagesNeedTheirRange) {
    // The range of stages to copy is looked up under controlStage. With none to be found there the
    // run fails before it makes a folder or logs a record.
    setup.controlStage = 99;
    EXPECT_EQ(ANSWER_FAILED, runCopyStages());
    EXPECT_TRUE(logLines().empty());
}

// with_target_links.sh makes Product\Help and Product\mode.txt links to the Victim folder
// beside them; the test adds a folder where a file goes.
TEST(ExtractLinks, NothingIsWrittenThroughOrOverALink) {
    const std::string base = "C:\\jovtest_links\\", victim = base + "Victim\\";
    // The test cannot make the links itself, so without them it is skipped rather than passed.
    DWORD help = GetFileAttributesA((base + "Product\\Help").c_str());
    if (help == INVALID_FILE_ATTRIBUTES || !(help & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "no links made in " << base;
    ASSERT_EQ(0, loadTestArchive("engine.jsa"));
    // Uses the fixed folder directly and not scratchFolder, which would clear it and the prepared
    // links away.
    resetEngine(base);
    const std::string product = setup.installFolder;
    CreateDirectoryA((product + "readme.txt").c_str(), nullptr);
    // Times and contents of the folder behind the links. Each case compares with this, so a file
    // written through a link, or merely touched, shows.
    const std::vector<std::string> before = treeSnapshot(victim);
    DialogAnswerer answerer(IDC_NEWER_KEEP);  // a target taken for a file would ask
    const struct {
        const char* what;
        int32_t stage;
        const char* name;
    } cases[] = {
        {"a folder on the way is a link", 10, "Help\\help.txt"},
        {"the target is a link", 32, "mode.txt"},
        {"the target is a folder", 10, "readme.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(-1, extractEntry(nullptr, entryIndex(c.stage, c.name), nullptr, 0));
        EXPECT_EQ(before, treeSnapshot(victim));
    }
    // The obstacles must still be what they were: the link was not replaced by a file, nor the
    // folder by readme.txt.
    EXPECT_TRUE(GetFileAttributesA((product + "mode.txt").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_TRUE(GetFileAttributesA((product + "readme.txt").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    // Folder records may appear, since the folder is dealt with before the file, but a record of a
    // written file may not.
    for (const std::string& line : logLines()) EXPECT_EQ(0u, line.find("CD="));
}

}  // namespace
