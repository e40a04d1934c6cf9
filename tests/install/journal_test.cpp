#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "install/journal_records.h"
#include "install/journal_trust.h"

namespace {

std::string line(char kind, const std::string& first, const char* second = "", const char* old = "") {
    char text[JOURNAL_LINE_CAPACITY];
    return formatJournalLine(text, kind, first.c_str(), second, old) ? std::string("refused") : std::string(text);
}

// A journal's text read back through its index, as the undo reads it.
struct Indexed {
    std::string text;
    JournalSource source;
    JournalIndex index;
    explicit Indexed(const std::string& t) : text(t) {
        source = journalTextSource(text.data(), text.size());
        EXPECT_EQ(0, indexJournal(&source, &index));
    }
    ~Indexed() { freeJournalIndex(&index); }
    JournalRecord at(uint32_t i) {
        JournalRecord r{};
        EXPECT_EQ(0, journalRecordAt(&index, i, &r)) << i;
        return r;
    }
};

TEST(JournalText, LinesComeBackAsTheyWereWritten) {
    std::string text = line('D', "C:\\P") + line('A', "C:\\P\\a.exe", "C:\\P\\a.exe.~k0") +
                       line('V', "HKCR\\.jov", "", "1:4a6f7600");
    EXPECT_EQ("A\tC:\\P\\a.exe\tC:\\P\\a.exe.~k0\r\n", line('A', "C:\\P\\a.exe", "C:\\P\\a.exe.~k0"));
    Indexed journal(text);
    ASSERT_EQ(3u, journal.index.count);
    // Read from the last to the first, as the undo does.
    EXPECT_STREQ("", journal.at(2).second);  // the default value
    EXPECT_STREQ("1:4a6f7600", journal.at(2).old);
    EXPECT_STREQ("C:\\P\\a.exe.~k0", journal.at(1).second);
    EXPECT_EQ('D', journal.at(0).kind);
    EXPECT_STREQ("C:\\P", journal.at(0).first);
    JournalRecord r;
    EXPECT_EQ(1, journalRecordAt(&journal.index, 3, &r));
}

TEST(JournalText, WhatCannotBeALineIsRefused) {
    std::string tooLong(JOURNAL_PATH_CAPACITY, 'x');
    EXPECT_EQ("refused", line('F', "C:\\a\tb"));       // a TAB would split the field
    // The line break would end this record early and start a second one that names C:\b.
    EXPECT_EQ("refused", line('F', "C:\\a\r\nF\tC:\\b"));
    EXPECT_EQ("refused", line('Q', "C:\\a"));
    EXPECT_EQ("refused", line('F', tooLong.c_str()));  // would not parse back
}

TEST(JournalText, ACutShortOrBrokenLineNamesNothing) {
    const struct {
        const char* text;
        std::vector<std::string> firsts;
    } cases[] = {
        {"F\tC:\\a\r\nF\tC:\\b", {"C:\\a"}},           // the kill came inside the second line
        {"F\tC:\\a\r\nF\tC:\\b\r", {"C:\\a"}},
        {"F\tC:\\a\r\nX\tC:\\b\r\nF\tC:\\c\r\n", {"C:\\a", "C:\\c"}},
        {"F\tC:\\a\tmore\r\nA\tC:\\a\r\nF\t\r\nD\r\n", {}},  // wrong field counts, empty path
        {"", {}},
    };
    for (const auto& c : cases) {
        Indexed journal(c.text);
        ASSERT_EQ(c.firsts.size(), journal.index.count) << c.text;
        for (uint32_t i = 0; i < journal.index.count; i++) {
            EXPECT_EQ(c.firsts[i], journal.at(i).first) << c.text;
        }
        // One at a time in their order, the same records.
        JournalRecord one;
        size_t pos = 0;
        uint32_t k = 0;
        for (; nextJournalRecord(c.text, strlen(c.text), &pos, &one) == 0; k++) {
            if (k < c.firsts.size()) {
                EXPECT_EQ(c.firsts[k], one.first) << c.text;
            }
        }
        EXPECT_EQ(c.firsts.size(), k) << c.text;
        EXPECT_EQ(1, nextJournalRecord(c.text, strlen(c.text), &pos, &one));
    }
}

// The source hands out at most what is asked for, and counts what it was asked for:
// a journal far larger than the index's piece is read in pieces, and every record
// comes back whichever order it is asked for in.
struct CountingSource {
    const std::string* text;
    uint64_t bytesRead;
    uint32_t largestPiece;
    static int read(void* context, uint32_t offset, char* buffer, uint32_t size) {
        CountingSource* self = static_cast<CountingSource*>(context);
        if (uint64_t{offset} + size > self->text->size()) return 1;
        memcpy(buffer, self->text->data() + offset, size);
        self->bytesRead += size;
        if (size > self->largestPiece) self->largestPiece = size;
        return 0;
    }
};

TEST(JournalText, ALargeJournalIsReadInPiecesBothWays) {
    std::string text;
    const uint32_t files = 20000;
    for (uint32_t i = 0; i < files; i++) text += line('F', "C:\\P\\file" + std::to_string(i) + ".txt");
    // A line longer than any piece the reader takes at once, and a long value record
    // across a piece's end: the first is no record, the second is one.
    text += "F\t" + std::string(200 * 1024, 'x') + "\r\n";
    text += std::string(65536 - text.size() % 65536 - 100, '#') + "\r\n";
    text += line('V', "HKCR\\.jov", "n", ("3:" + std::string(2 * JOURNAL_OLD_DATA_LIMIT, 'a')).c_str());
    text += line('F', "C:\\P\\last.txt") + "F\tC:\\P\\cut";
    CountingSource counting{&text, 0, 0};
    JournalSource source = {CountingSource::read, &counting, static_cast<uint32_t>(text.size())};
    JournalIndex index;
    ASSERT_EQ(0, indexJournal(&source, &index));
    // Once through, from the first byte to the last, in pieces of at most 64 KB.
    EXPECT_LT(counting.bytesRead, text.size() + text.size() / 10);
    EXPECT_LE(counting.largestPiece, 64u * 1024);
    ASSERT_EQ(files + 2, index.count);
    JournalRecord r;
    counting.bytesRead = 0;
    for (uint32_t i = index.count; i-- > 0;) {
        ASSERT_EQ(0, journalRecordAt(&index, i, &r)) << i;
        if (i < files) {
            ASSERT_EQ("C:\\P\\file" + std::to_string(i) + ".txt", std::string(r.first)) << i;
        }
    }
    EXPECT_LT(counting.bytesRead, 2 * text.size());  // backwards too, each piece read about once
    EXPECT_LE(counting.largestPiece, 64u * 1024);
    ASSERT_EQ(0, journalRecordAt(&index, files, &r));
    EXPECT_EQ('V', r.kind);
    EXPECT_EQ(2 + 2 * JOURNAL_OLD_DATA_LIMIT, strlen(r.old));
    ASSERT_EQ(0, journalRecordAt(&index, 7, &r));
    EXPECT_STREQ("C:\\P\\file7.txt", r.first);
    freeJournalIndex(&index);
}

TEST(JournalText, OldValuesRoundTripAndBadOnesAreRefused) {
    char old[JOURNAL_OLD_CAPACITY];
    const unsigned char bytes[] = {0, 0xff, 0x41};
    // The form is the type, a colon and two lower-case hex digits for each byte. The leading zero
    // byte shows that the data goes by its size and not by a NUL.
    ASSERT_EQ(0, formatOldValue(old, true, 3, bytes, sizeof bytes));
    EXPECT_STREQ("3:00ff41", old);
    bool existed = false;
    uint32_t type = 0, size = 0;
    unsigned char data[JOURNAL_OLD_DATA_LIMIT];
    ASSERT_EQ(0, parseOldValue(old, &existed, &type, data, &size));
    EXPECT_TRUE(existed);
    EXPECT_EQ(3u, type);
    EXPECT_EQ(std::string("\0\xff\x41", 3), std::string(reinterpret_cast<char*>(data), size));
    ASSERT_EQ(0, formatOldValue(old, false, 0, nullptr, 0));
    EXPECT_EQ(0, parseOldValue(old, &existed, &type, data, &size));
    EXPECT_FALSE(existed);
    // A value that exists but is empty must stay distinct from one that did not exist: existed is
    // true here, with size 0.
    ASSERT_EQ(0, formatOldValue(old, true, 1, bytes, 0));  // an empty string of length 0
    EXPECT_EQ(0, parseOldValue(old, &existed, &type, data, &size));
    EXPECT_TRUE(existed);
    EXPECT_EQ(0u, size);

    static unsigned char big[JOURNAL_OLD_DATA_LIMIT + 1];
    EXPECT_EQ(1, formatOldValue(old, true, 3, big, sizeof big));
    // In order: no colon, half a byte, digits that are not hex, no type, a type that is not a
    // number, and a type too large for 32 bits.
    for (const char* bad : {"", "1:0", "1:zz", ":00", "x:00", "99999999999:00"})
        EXPECT_EQ(1, parseOldValue(bad, &existed, &type, data, &size)) << bad;
}

TEST(JournalTrust, AJournalOnDiskReachesOnlyWhereItsRunCouldWrite) {
    JournalTrust trust{};
    strcpy(trust.journalFolder, "C:\\Program Files\\Jov");
    strcpy(trust.programsFolders[1], "C:\\ProgramData\\Start Menu\\Programs");
    strcpy(trust.desktopFolders[0], "C:\\Users\\admin\\Desktop");
    strcpy(trust.uninstallerPath, "C:\\windows\\JOV_UI.EXE");
    strcpy(trust.earlierFolder, "C:\\Old\\Jov");
    ASSERT_EQ(0, addProductKeyScopes(&trust, "Jov", "Jov Player", "Bin\\JovPlay.exe", "Jov Player"));
    ASSERT_EQ(0, addKeyScope(&trust, "HKCR", "HKCR\\.jov"));
    ASSERT_EQ(0, addKeyScope(&trust, "HKCR\\mp3file", "HKCR\\mp3file\\shell\\Play with Jov Player"));
    const std::string product = "HKLM\\Software\\Jov\\Jov Player";
    const std::string uninstall = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
    const std::string appPaths = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
    const struct {
        std::string text;
        int trusted;  // of the last line
    } cases[] = {
        {line('F', "C:\\Program Files\\Jov\\big.bin"), 1},
        {line('D', "C:\\Program Files\\Jov"), 1},
        {line('F', "C:\\Program Files\\Jov"), 0},
        {line('F', "C:\\Program Files\\Jov\\..\\..\\boot.ini"), 0},
        {line('F', "C:\\Program Files\\Jovial\\x"), 0},
        {line('D', "C:\\ProgramData\\Start Menu\\Programs\\Jov"), 1},
        // In the shell folders the run only ever saves shortcuts.
        {line('F', "C:\\ProgramData\\Start Menu\\Programs\\Jov\\Jov.lnk"), 1},
        {line('F', "C:\\ProgramData\\Start Menu\\Programs\\Work\\thesis.docx"), 0},
        {line('T', "C:\\ProgramData\\Start Menu\\Programs\\notes.txt.~j0"), 0},
        {line('F', "C:\\Users\\admin\\Desktop\\notes.txt"), 0},
        {line('F', "C:\\Users\\admin\\Desktop\\Jov.LNK"), 1},
        {line('A', "C:\\ProgramData\\Start Menu\\Programs\\a.lnk", "C:\\ProgramData\\Start Menu\\Programs\\a.lnk.~k0"), 1},
        {line('F', "C:\\windows\\JOV_UI.EXE"), 1},
        {line('F', "C:\\windows\\system32\\kernel32.dll"), 0},
        {line('T', "C:\\windows\\JOV_UI.EXE.~j3"), 1},
        {line('T', "C:\\Program Files\\Jov\\a.exe"), 0},  // not a temporary name
        {line('A', "C:\\Program Files\\Jov\\a.exe", "C:\\Program Files\\Jov\\a.exe.~k0"), 1},
        {line('A', "C:\\Program Files\\Jov\\a.exe", "C:\\Program Files\\Jov\\b.exe.~k0"), 0},
        {line('A', "C:\\Program Files\\Jov\\a.exe", "C:\\secret.txt"), 0},
        // In the folder a run moved the product from, it only ever sets files aside.
        {line('A', "C:\\Old\\Jov\\Sub\\a.exe", "C:\\Old\\Jov\\Sub\\a.exe.~k1"), 1},
        {line('A', "C:\\Old\\Jov\\a.exe", "C:\\Old\\Jov\\b.exe.~k0"), 0},
        {line('A', "C:\\Old\\Jovial\\a.exe", "C:\\Old\\Jovial\\a.exe.~k0"), 0},
        {line('F', "C:\\Old\\Jov\\a.exe"), 0},
        {line('T', "C:\\Old\\Jov\\a.exe.~j0"), 0},
        {line('D', "C:\\Old\\Jov\\Sub"), 0},
        // Keys: only the product's own, those its file types declare, and the levels
        // a run may have had to create on the way to them.
        {line('K', product), 1},
        {line('K', product + "\\1.2.3\\Settings"), 1},
        {line('K', "HKLM\\Software\\Jov"), 1},
        {line('K', "HKLM\\Software"), 0},
        {line('K', "HKLM\\System"), 0},
        {line('K', "HKLM\\Software\\Jov\\Jov Other"), 0},
        {line('K', "HKLM\\Software\\Jov\\Jov Player 2"), 0},
        {line('K', uninstall + "Jov Player"), 1},
        {line('K', uninstall + "Other Product"), 0},
        {line('K', appPaths + "JovPlay.exe"), 1},
        {line('K', appPaths + "notepad.exe"), 0},
        {line('K', "HKCR\\.jov\\ShellNew"), 1},
        {line('K', "HKCR\\txtfile"), 0},
        {line('K', "HKCR\\mp3file\\shell"), 1},
        {line('K', "HKCR\\mp3file"), 0},  // another program's class: above its base
        {line('K', "HKCR\\mp3file\\shell\\open"), 0},
        {line('K', "HKXX\\Software\\Jov"), 0},
        // Values: deleted only in a key of the product that the journal created.
        {line('V', product, "x", "-"), 0},  // a key the run did not create
        {line('K', product) + line('V', product + "\\Sub", "x", "-"), 1},
        {line('V', product, "x", "-") + line('K', product), 1},
        {line('K', "HKLM\\SOFTWARE\\jov\\Jov Player") + line('V', product + "\\Sub", "x", "-"), 1},
        {line('K', product + "\\Sub") + line('V', product, "x", "-"), 0},  // a key below it
        {line('K', "HKLM\\Software\\Jov") + line('V', "HKLM\\Software\\Jov", "x", "-"), 0},  // only on the way
        {line('K', "HKLM\\Software") +
             line('V', "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "x", "-"), 0},
        {line('K', "HKLM\\System\\CurrentControlSet\\Services\\Victim") +
             line('V', "HKLM\\System\\CurrentControlSet\\Services\\Victim", "ImagePath", "-"), 0},
        {line('K', "HKCR\\txtfile") + line('V', "HKCR\\txtfile\\shell\\open\\command", "", "-"), 0},
        {line('K', "HKCR\\mp3file\\shell\\Play with Jov Player") +
             line('V', "HKCR\\mp3file\\shell\\Play with Jov Player\\command", "", "-"), 1},
        // A key the journal itself says it created held no values before, so a value in
        // it with old data is not one its run set: restoring it would write whatever
        // the journal says anywhere below a key it claims.
        {line('K', product) + line('V', product, "x", "4:01000000"), 0},
    };
    for (const auto& c : cases) {
        Indexed journal(c.text);
        ASSERT_GT(journal.index.count, 0u) << c.text;
        uint32_t last = journal.index.count - 1;
        EXPECT_EQ(c.trusted, journalRecordTrusted(&journal.index, last, journal.at(last), trust)) << c.text;
    }
}

TEST(JournalTrust, ScopesAreKeysBelowTheirBase) {
    JournalTrust trust{};
    EXPECT_EQ(0, addKeyScope(&trust, "HKCR", "HKCR\\.jov"));
    EXPECT_EQ(1, addKeyScope(&trust, "HKCR", "HKCR"));
    EXPECT_EQ(1, addKeyScope(&trust, "HKLM\\Software", "HKLM\\Software"));
    EXPECT_EQ(1, addKeyScope(&trust, "HKLM\\Software\\Jov", "HKLM\\Software\\Jovial"));
    EXPECT_EQ(1, addKeyScope(&trust, "HKCR", "HKLM\\Software"));
    EXPECT_EQ(1, addKeyScope(&trust, "HKCR", "HKCR\\.jov\\"));
    for (int i = 1; i < JOURNAL_KEY_SCOPES; i++) EXPECT_EQ(0, addKeyScope(&trust, "HKCR", "HKCR\\.x"));
    EXPECT_EQ(1, addKeyScope(&trust, "HKCR", "HKCR\\.y"));  // full
    EXPECT_EQ(static_cast<uint32_t>(JOURNAL_KEY_SCOPES), trust.keyScopeCount);
}

TEST(JournalPlace, TheJournalIsNamedAfterTheUninstallKeyInTheWindowsFolder) {
    char path[JOURNAL_PATH_CAPACITY];
    ASSERT_EQ(0, runJournalPath(path, "C:\\WINDOWS", "Acme Notes"));
    EXPECT_STREQ("C:\\WINDOWS\\JovSetup Acme Notes.jsj", path);
    ASSERT_EQ(0, runJournalPath(path, "C:\\", "Acme Notes"));
    EXPECT_STREQ("C:\\JovSetup Acme Notes.jsj", path);
    // A key name that would lead elsewhere, or name nothing, gives no journal.
    for (const char* name : {"", "..\\..\\Users\\Public\\x", "a:b", "Notes.", "CON"}) {
        EXPECT_EQ(1, runJournalPath(path, "C:\\WINDOWS", name)) << name;
        EXPECT_STREQ("", path);
    }
    EXPECT_EQ(1, runJournalPath(path, "C:\\WINDOWS", std::string(240, 'n').c_str()));
}

}  // namespace
