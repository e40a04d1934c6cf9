// Reading install logs back: what the setup's writer produces comes back record for
// record; anything else is refused with the reason and the line at fault.
#include <gtest/gtest.h>
#include <unistd.h>
#include <stdio.h>
#include "log_fixture.h"

namespace {

// Passes the size along, so a NUL byte inside text reaches the parser instead of ending the input.
int readText(const std::string& text, LogRecords* out, uint32_t* line) {
    return parseLogText(text.data(), text.size(), out, line);
}

// The records cover parsing edges such as commas and quotes inside a value, an empty value and one
// of 255 characters. The CK value holds "," itself, so the split must be at the last separator.
// FNF carries no detail, and there the same characters stay part of the value.
TEST(LogRecords, WriterOutputReadsBackRecordForRecord) {
    std::vector<FixtureRecord> records = {
        {"CD", "C:\\Program Files\\Jov Demo", "c"},
        {"WF", "C:\\Program Files\\Jov Demo\\a, b.txt", "u"},
        {"FNF", "C:\\Program Files\\Jov Demo\\odd\",\"name.txt", nullptr},  // no detail kind
        {"WV", "HKLM\\Software\\Jov\\Demo\\path", "c"},
        {"CK", "HKLM\\Software\\x\",\"y", "e"},  // detail is after the last ","
        {"XYZ", "", nullptr},                    // unknown kinds still parse
        {"WF", std::string(255, 'x'), "c"},     // longest value
    };
    std::string bytes = scrambled(logText(records, "Jov Demo", "1.2.3"));
    LogRecords log;
    // A start value other than 0, so the check below proves that success writes the line too.
    uint32_t line = 99;
    ASSERT_EQ(LogReadOk, readLogRecords(reinterpret_cast<const unsigned char*>(bytes.data()),
                                        bytes.size(), &log, &line));
    EXPECT_EQ(0u, line);
    ASSERT_EQ(LOG_HEADER_RECORDS + records.size(), log.count);
    EXPECT_STREQ("Jov Demo", logProductName(log));
    EXPECT_STREQ("1.2.3", logVersionText(log));
    EXPECT_STREQ("18 Dec 2026 15:30:00", log.records[3].value);
    // The header records come first in the log, so record i of the test sits LOG_HEADER_RECORDS
    // further on.
    for (size_t i = 0; i < records.size(); i++) {
        const LogRecord& r = log.records[LOG_HEADER_RECORDS + i];
        SCOPED_TRACE(i);
        EXPECT_STREQ(records[i].kind, r.kind);
        EXPECT_EQ(records[i].value, r.value);
        // An absent detail reads back as empty text, so hasDetail is checked separately.
        EXPECT_EQ(records[i].detail != nullptr, r.hasDetail != 0);
        EXPECT_STREQ(records[i].detail ? records[i].detail : "", r.detail);
    }
    freeLogRecords(&log);
}

TEST(LogRecords, RefusesWhatIsNotAWellFormedLog) {
    const std::string header = logText({});
    const std::string good = "CD=\"C:\\x\",\"c\"\r\n";
    struct Case {
        const char* what;
        std::string text;
        int result;
        uint32_t line;
    } cases[] = {
        {"empty", "", LogNotALog, 0},
        {"other first record", "SomethingElse=\"1\",\"0\"\r\n" + header.substr(header.find('\n') + 1), LogNotALog, 1},
        {"other format version", "JovSetupInstallLog=\"2\",\"0\"\r\n" + header.substr(header.find('\n') + 1), LogNotALog, 1},
        {"first record without detail", "JovSetupInstallLog=\"1\"\r\n", LogNotALog, 1},
        {"line feeds only", "JovSetupInstallLog=\"1\",\"0\"\nName=\"x\"\n", LogNotALog, 1},
        {"header only the first record", "JovSetupInstallLog=\"1\",\"0\"\r\n", LogBadHeader, 0},
        {"Version before Name", "JovSetupInstallLog=\"1\",\"0\"\r\nVersion=\"1\"\r\nName=\"x\"\r\nDatestamp=\"d\"\r\n", LogBadHeader, 2},
        {"Datestamp missing", "JovSetupInstallLog=\"1\",\"0\"\r\nName=\"x\"\r\nVersion=\"1\"\r\nCD=\"C:\\x\",\"c\"\r\n", LogBadHeader, 4},
        {"garbage in the header", "JovSetupInstallLog=\"1\",\"0\"\r\nName=\"x\"\r\n\x01\x02\r\nDatestamp=\"d\"\r\n", LogBadHeader, 3},
        {"last record without CR LF", header + good + "WF=\"C:\\x\\a\",\"c\"", LogCutShort, 6},
        {"record cut inside its value", header + "WF=\"C:\\x", LogCutShort, 5},
        {"empty line", header + "\r\n" + good, LogBadRecord, 5},
        {"no equals sign", header + good + "CD\"C:\\x\",\"c\"\r\n", LogBadRecord, 6},
        {"no opening quote", header + "CD=C:\\x\",\"c\"\r\n", LogBadRecord, 5},
        {"no closing quote", header + "FNF=\"C:\\x\r\n", LogBadRecord, 5},
        {"kind with a digit", header + "C1=\"C:\\x\",\"c\"\r\n", LogBadRecord, 5},
        {"detail missing where required", header + "CD=\"C:\\x\"\r\n", LogBadRecord, 5},
        {"value too long", header + "WF=\"" + std::string(256, 'x') + "\",\"c\"\r\n", LogBadRecord, 5},
        {"detail too long", header + "WF=\"C:\\x\",\"cccccccc\"\r\n", LogBadRecord, 5},
        {"control character", header + "WF=\"C:\\x\ty\",\"c\"\r\n", LogBadRecord, 5},
        {"NUL byte", header + std::string("WF=\"C:\\x\0y\",\"c\"\r\n", 17), LogBadRecord, 5},
        {"lone line feed inside", header + "WF=\"C:\\x\ny\",\"c\"\r\n", LogBadRecord, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogRecords log;
        uint32_t line = 99;
        EXPECT_EQ(c.result, readText(c.text, &log, &line));
        EXPECT_EQ(c.line, line);
        // A refused log is left empty with null records, which is why the loop frees nothing.
        EXPECT_EQ(0u, log.count);
        EXPECT_EQ(nullptr, log.records);
    }
}

// A log cut anywhere but at the end of a record is refused; cut at the end of a
// record after the header it is a shorter, valid log.
TEST(LogRecords, EveryTruncationInsideARecordIsRefused) {
    std::string text = logText({{"CD", "C:\\Jov", "c"}, {"WF", "C:\\Jov\\a.exe", "c"}, {"FNF", "C:\\Jov\\b", nullptr}});
    size_t headerEnd = logText({}).size();
    for (size_t n = 0; n < text.size(); n++) {
        SCOPED_TRACE(n);
        LogRecords log;
        int result = readText(text.substr(0, n), &log, nullptr);
        // headerEnd itself is a boundary and gives a log with no records after the header. The
        // size test comes first and keeps n - 2 from wrapping below zero when n is 0 or 1.
        bool boundary = n >= headerEnd && text.compare(n - 2, 2, "\r\n") == 0;
        EXPECT_EQ(boundary, result == LogReadOk);
        freeLogRecords(&log);
    }
}

TEST(LogRecords, UnscrambledFileIsNotALog) {
    // The reader unscrambles whatever it gets, so plain text comes out altered and its first
    // record is not recognised.
    std::string text = logText({});
    LogRecords log;
    EXPECT_EQ(LogNotALog, readLogRecords(reinterpret_cast<const unsigned char*>(text.data()),
                                         text.size(), &log, nullptr));
}

TEST(LogRecords, LoadLogFileReadsScrambledFilesAndRefusesMissingOnes) {
    char path[] = "/tmp/log_records_testXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::string bytes = scrambled(logText({{"WL", "C:\\d\\x.lnk", "f"}}));
    FILE* f = fdopen(fd, "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    LogRecords log;
    EXPECT_EQ(LogReadOk, loadLogFile(path, &log, nullptr));
    // Four header records and the one WL record.
    EXPECT_EQ(5u, log.count);
    freeLogRecords(&log);
    remove(path);
    // A missing file has a result of its own, apart from bytes that are no log.
    EXPECT_EQ(LogUnreadable, loadLogFile(path, &log, nullptr));
}

// The record looked for is found however far into the file it lies, across the pieces
// the file is read in, and nothing after it is read: what follows it may be anything.
bool isKeyRecord(const LogRecord& r) { return strcmp(r.kind, "CK") == 0; }

TEST(LogRecords, FindLogRecordStopsAtTheFirstRecordLookedFor) {
    std::vector<FixtureRecord> files;
    for (int i = 0; i < 3000; i++) files.push_back({"WF", "C:\\P\\file" + std::to_string(i) + ".txt", "c"});
    std::vector<FixtureRecord> keyLast = files;
    keyLast.push_back({"CK", "HKLM\\Software\\Jov", "c"});
    const std::string withKey = logText(keyLast), head = logText({{"CK", "HKLM\\Software\\Jov", "c"}});
    const struct {
        const char* what;
        std::string bytes;
        int result;
    } cases[] = {
        {"after 3,000 records", scrambled(withKey), LogReadOk},
        {"followed by what is no record", scrambled(head + "broken\r\nWF=\"C:\\cut"), LogReadOk},
        {"none", scrambled(logText(files)), LogNoSuchRecord},
        {"a broken record before it", scrambled(logText({{"WF", "C:\\a", "c"}}) + "broken\r\n" +
                                                withKey.substr(withKey.size() - 40)),
         LogBadRecord},
        {"cut short before it", scrambled(withKey.substr(0, withKey.size() - 10)), LogCutShort},
        {"a line longer than any record", scrambled(logText({}) + std::string(20000, 'W') + "\r\n" + head), LogBadRecord},
        {"not scrambled", withKey, LogNotALog},
        {"empty", "", LogNotALog},
    };
    char path[] = "/tmp/find_log_record_testXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FILE* f = fopen(path, "wb");
        fwrite(c.bytes.data(), 1, c.bytes.size(), f);
        fclose(f);
        LogRecord r{};
        EXPECT_EQ(c.result, findLogRecord(path, isKeyRecord, &r));
        if (c.result == LogReadOk) {
            EXPECT_STREQ("HKLM\\Software\\Jov", r.value);
            EXPECT_STREQ("c", r.detail);
        }
    }
    remove(path);
    LogRecord r;
    EXPECT_EQ(LogUnreadable, findLogRecord(path, isKeyRecord, &r));
}

}  // namespace
