/*
 * Drives the code that takes over from an earlier installation: reading its log, judging each of
 * its records, comparing versions, picking the log and the program out of an uninstall command,
 * and merging carried records into a new log. For the reading test, writeEarlierLog puts a
 * scrambled log on disk and readRecords hands it to loadEarlierLog with a digest chosen by the
 * test. For the fate test, Ours holds what the present run recorded, and each record of a table is
 * judged against it twice, for the same folder and for another one. The tests share no state; each
 * builds its own logs and releases them.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include "install/earlier_install.h"
#include "common/sha256.h"

namespace {

// An earlier log of product on disk, scrambled as the setup writes it.
std::string writeEarlierLog(const char* product, const std::string& records) {
    // The four header lines come first. readRecords takes LOG_HEADER_RECORDS off the count, so a
    // test sees just the records it passed in.
    std::string text = "JovSetupInstallLog=\"1\",\"0\"\r\nName=\"" + std::string(product) +
                       "\"\r\nVersion=\"1.0.1\"\r\nDatestamp=\"01 Jan 2020 10:00:00\"\r\n" + records;
    // Scrambled in place, header and all, before anything is written. The digest taken later is
    // therefore that of the scrambled bytes, as they lie on disk.
    scrambleLogBytes(reinterpret_cast<unsigned char*>(&text[0]), text.size());
    // Named after the test: ctest runs each test of this file in a process of its own,
    // side by side, and one shared name let them read each other's log.
    std::string path = testing::TempDir() + "earlier-" +
                       testing::UnitTest::GetInstance()->current_test_info()->name() + ".jsi";
    // Binary mode matters: in text mode each 0x0A among the scrambled bytes would gain a 0x0D and
    // the log would no longer unscramble.
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    return path;
}

std::string digestOfFile(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    std::string bytes;
    // c stays an int until it has been compared with EOF; as a char, a byte of 0xFF could end the
    // reading early.
    for (int c; (c = fgetc(f)) != EOF;) bytes.push_back(static_cast<char>(c));
    fclose(f);
    char hex[SHA256_HEX_CAPACITY];
    sha256HexOf(bytes.data(), bytes.size(), hex);
    return hex;
}

// Which digest the caller presents for the log: that of the file itself, one of the proper length
// (64 digits) that belongs to something else, or none.
enum Voucher { RIGHT_DIGEST, OTHER_DIGEST, NO_DIGEST };

// How many action records of the earlier log are read, -1 when it is not read.
int readRecords(const char* earlierProduct, const std::string& records, Voucher voucher = RIGHT_DIGEST) {
    std::string path = writeEarlierLog(earlierProduct, records);
    std::string digest = voucher == RIGHT_DIGEST ? digestOfFile(path) : voucher == OTHER_DIGEST ? std::string(64, 'a') : "";
    LogRecords earlier;
    int count = -1;
    // The records are filled, and have to be freed, only when the load returns 0. Otherwise count
    // keeps its -1, which differs from the 0 that a log with a header and no records gives.
    if (loadEarlierLog(path.c_str(), "Jov AudioVision 2", digest.c_str(), &earlier) == 0) {
        count = static_cast<int>(earlier.count) - LOG_HEADER_RECORDS;
        freeLogRecords(&earlier);
    }
    remove(path.c_str());
    return count;
}

// The earlier log lies in a folder others may write: one whose bytes the Uninstall
// entry does not vouch for could name any key as the product's.
TEST(EarlierInstall, OnlyALogItsUninstallEntryVouchesForIsRead) {
    std::string planted = "CK=\"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\",\"c\"\r\n";
    EXPECT_EQ(1, readRecords("Jov AudioVision 2", planted, RIGHT_DIGEST));
    EXPECT_EQ(-1, readRecords("Jov AudioVision 2", planted, OTHER_DIGEST));
    EXPECT_EQ(-1, readRecords("Jov AudioVision 2", planted, NO_DIGEST));
    // The digest is right here, but the log names another product: both have to agree before a
    // record is read.
    EXPECT_EQ(-1, readRecords("Another Product", planted));
    EXPECT_EQ(-1, readRecords("Jov AudioVision 2", planted + "CD=\"cut short"));  // not a log
}

// Builds a record by hand. value and detail are copied unchecked into the fixed arrays of
// LogRecord, so they have to fit with their NUL. A null detail means a record with a single value,
// which hasDetail tells apart from a detail without text.
LogRecord record(const char* kind, const char* value, const char* detail) {
    LogRecord r = {};
    strcpy(r.kind, kind);
    strcpy(r.value, value);
    if (detail) strcpy(r.detail, detail);
    r.hasDetail = detail != nullptr;
    return r;
}

// What this run recorded, as the setup collects it from its own log.
struct Ours {
    LogRecords records = {};
    OurRecords ours = {};
    explicit Ours(std::initializer_list<const char*> values) {
        // The header slots stay zeroed and the values follow them, the same layout as a log read
        // from disk. With four values the array has LOG_HEADER_RECORDS + 4 records, and count ends
        // at that number.
        records.records = new LogRecord[LOG_HEADER_RECORDS + values.size()]();
        records.count = LOG_HEADER_RECORDS;
        // Every path is entered as a WF record, folders too. The table below still expects the CD
        // record of C:\P\Help to be carried, so a match goes by path and not by kind.
        for (const char* v : values) records.records[records.count++] = record("WF", v, "c");
        EXPECT_EQ(0, collectOurRecords(records, &ours));
    }
    ~Ours() {
        // Released before the array it was collected from, so nothing in ours outlives the
        // records.
        freeOurRecords(&ours);
        delete[] records.records;
    }
};

TEST(EarlierInstall, EachRecordOfTheEarlierLogMeetsItsFate) {
    Ours ours({"C:\\P\\JovAV.exe", "C:\\P\\Help", "C:\\S\\G\\Jov.lnk", "C:\\S\\G"});
    const char* shell[] = {"C:\\S", "C:\\D"};
    const struct {
        const char* what;
        LogRecord r;
        // The two fates differ in two rows only, the folder and the group used again: carried when
        // the product stays in its folder, ignored when it comes from another one.
        int same, other;  // the fate in the same folder, and from another one
    } cases[] = {
        {"a file made again", record("WF", "c:\\p\\jovav.EXE", "u"), EarlierIgnored, EarlierIgnored},
        {"a file dropped", record("WF", "C:\\P\\Dropped.txt", "c"), EarlierFileGoes, EarlierFileGoes},
        {"a file it replaced", record("WF", "C:\\P\\Old.dll", "o"), EarlierFileGoes, EarlierFileGoes},
        {"a file outside its folder", record("WF", "C:\\Windows\\win.ini", "c"), EarlierIgnored, EarlierIgnored},
        {"a file climbing out", record("WF", "C:\\P\\..\\x.txt", "c"), EarlierIgnored, EarlierIgnored},
        {"a file it kept", record("FNF", "C:\\P\\Notes.txt", nullptr), EarlierIgnored, EarlierIgnored},
        {"a shortcut made again", record("WL", "C:\\S\\G\\Jov.lnk", "f"), EarlierIgnored, EarlierIgnored},
        {"a shortcut dropped", record("WL", "C:\\D\\Old.lnk", "f"), EarlierFileGoes, EarlierFileGoes},
        {"a shortcut that is no .lnk", record("WL", "C:\\D\\Old.exe", "f"), EarlierIgnored, EarlierIgnored},
        {"a shortcut elsewhere", record("WL", "C:\\Other\\Old.lnk", "f"), EarlierIgnored, EarlierIgnored},
        {"its folder, used again", record("CD", "C:\\P\\Help", "c"), EarlierCarried, EarlierIgnored},
        {"its group, used again", record("CD", "C:\\S\\G", "c"), EarlierCarried, EarlierIgnored},
        {"a folder dropped", record("CD", "C:\\P\\Old", "c"), EarlierFolderGoes, EarlierFolderGoes},
        {"its installation folder", record("CD", "C:\\P", "c"), EarlierFolderGoes, EarlierFolderGoes},
        {"a group dropped", record("CD", "C:\\S\\G\\Old", "c"), EarlierFolderGoes, EarlierFolderGoes},
        {"a folder it found", record("CD", "C:\\P\\Found", "e"), EarlierIgnored, EarlierIgnored},
        {"a folder outside", record("CD", "C:\\Q", "c"), EarlierIgnored, EarlierIgnored},
        {"a key it created", record("CK", "HKCR\\.jov", "c"), EarlierCarried, EarlierCarried},
        {"a value it created", record("WV", "HKLM\\Software\\J\\P\\Seen", "c"), EarlierCarried, EarlierCarried},
        {"a key it found", record("CK", "HKCR\\.mp3", "e"), EarlierIgnored, EarlierIgnored},
        {"a value it replaced", record("WU", "HKCR\\.mp3", "o"), EarlierIgnored, EarlierIgnored},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Two shell folders are filled in. The remaining slots must match no path, and the null
        // one must not be read as a string.
        EarlierPlaces same = {"C:\\P\\", {shell[0], shell[1], nullptr, ""}, true};
        EXPECT_EQ(c.same, earlierFate(c.r, same, ours.ours));
        // The copy differs in sameFolder alone, so a different fate can come from nothing else.
        EarlierPlaces other = same;
        other.sameFolder = false;
        EXPECT_EQ(c.other, earlierFate(c.r, other, ours.ours));
    }
}

TEST(EarlierInstall, VersionsCompareByTheirNumbers) {
    const struct {
        const char *a, *b;
        int sign;
    } cases[] = {
        {"2.0.117", "2.0.117", 0}, {"2.0.117", "2.1.0", -1}, {"2.10.0", "2.9.9", 1}, {"2.0", "2.0.0", 0},
        {"2.0.1", "2.0", 1},       {"", "1.0.0", -1},        {"10.0.0", "9.0.0", 1}, {"2.x.1", "2.y.0", 0},
    };
    for (const auto& c : cases) {
        int got = compareVersions(c.a, c.b);
        // Reduces whatever size of result to its sign: 7 gives 1 - 0 = 1, and -7 gives 0 - 1 = -1.
        EXPECT_EQ(c.sign, (got > 0) - (got < 0)) << c.a << " against " << c.b;
    }
}

TEST(EarlierInstall, TheLogIsTheLastQuotedPartOfTheUninstallCommand) {
    char log[EARLIER_TEXT_CAPACITY];
    ASSERT_EQ(0, uninstallCommandLog("\"C:\\windows\\JOV_UI.EXE\" \"C:\\P F\\JovAV.jsi\"", log));
    EXPECT_STREQ("C:\\P F\\JovAV.jsi", log);
    ASSERT_EQ(0, uninstallCommandLog("\"C:\\windows\\JOV_UI.EXE\" /quiet \"C:\\P\\a.jsi\"", log));
    EXPECT_STREQ("C:\\P\\a.jsi", log);
    for (const char* bad : {"C:\\windows\\JOV_UI.EXE C:\\P\\a.jsi", "\"\"", "x \"unclosed", ""})
        EXPECT_EQ(1, uninstallCommandLog(bad, log)) << bad;
    // A part too long for the buffer has to be refused, not cut: a shortened path would name some
    // other file.
    std::string longer = "\"" + std::string(300, 'x') + "\"";
    EXPECT_EQ(1, uninstallCommandLog(longer.c_str(), log));
}

TEST(EarlierInstall, TheProgramIsTheFirstPartOfTheUninstallCommand) {
    const char* const uninstaller = "C:\\windows\\JOV_UI.EXE";
    const struct {
        const char* command;
        int runs;
    } cases[] = {
        {"\"C:\\windows\\JOV_UI.EXE\" \"C:\\P F\\JovAV.jsi\"", 1},
        {"\"c:\\Windows\\jov_ui.exe\" /quiet \"C:\\P\\a.jsi\"", 1},
        {"C:\\windows\\JOV_UI.EXE C:\\P\\a.jsi", 1},
        {"C:\\windows\\JOV_UI.EXE", 1},
        {"\"C:\\windows\\JOV_UI.EXE.bak\" \"C:\\P\\a.jsi\"", 0},
        {"\"C:\\windows\\JOV\" \"C:\\windows\\JOV_UI.EXE\"", 0},  // named, but not what runs
        {"\"C:\\windows\\JOV_UI.EXE", 0},                            // never closed
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.runs, uninstallCommandRuns(c.command, uninstaller)) << c.command;
}

TEST(EarlierInstall, CarriedRecordsGoRightAfterTheHeader) {
    InstallLog log, carried;
    // A capacity of 16 is less than the 28 characters of the header alone, so appending and
    // inserting both have to enlarge the text.
    ASSERT_EQ(0, createInstallLog(&log, 16));
    ASSERT_EQ(0, createInstallLog(&carried, 16));
    const std::string header = "A=\"1\"\r\nB=\"2\"\r\nC=\"3\"\r\nD=\"4\"\r\n";
    appendText(&log, (header + "WF=\"mine\",\"c\"\r\n").c_str());
    EXPECT_EQ(0, insertAfterHeader(&log, carried));  // nothing to carry
    EXPECT_EQ(header + "WF=\"mine\",\"c\"\r\n", std::string(log.text, log.length));
    addRecord(&carried, "CD", "C:\\P", "c");
    ASSERT_EQ(0, insertAfterHeader(&log, carried));
    EXPECT_EQ(header + "CD=\"C:\\P\",\"c\"\r\nWF=\"mine\",\"c\"\r\n", std::string(log.text, log.length));
    // Length and terminator must agree after the insertion: the NUL moved along with the text, and
    // none was left in the middle.
    EXPECT_EQ(log.length, strlen(log.text));
    InstallLog headless;
    createInstallLog(&headless, 16);
    appendText(&headless, "A=\"1\"\r\n");
    // One line is less than a header, so there is no place to insert: the call reports 1 and the
    // log keeps its text.
    EXPECT_EQ(1, insertAfterHeader(&headless, carried));
    EXPECT_EQ("A=\"1\"\r\n", std::string(headless.text));
    for (InstallLog* l : {&log, &carried, &headless}) discardInstallLog(l);
}

}  // namespace
