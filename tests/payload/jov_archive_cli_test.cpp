// jov pack, list, verify and extract, run as a release engineer runs them.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <zlib.h>
#include "payload/payload_format.h"
#include "payload/payload_reader.h"
#include "tests/payload/bad_names.h"
#include "tests/payload/jov_run.h"
#include "tests/payload/sample_archive.h"

namespace {

// Runs the jov tool on archives in a fresh temporary folder per test and checks its exit status,
// its messages and the files it leaves. The fixture makes two source files and writes manifests;
// tests either pack one of these or build an archive in memory with archiveOf, for names and
// damage that pack would not produce. Across these tests 0 means success, 1 a refused manifest or
// archive or an incomplete extraction, and 2 a command line that jov cannot use.
struct JovCli : ::testing::Test {
    std::string dir;
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the pattern must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/jov-cli-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir = pattern;
        mkdir((dir + "/src").c_str(), 0777);
        // Twenty thousand equal bytes shrink well, so the same source shows a deflated entry under
        // 'file' and a full-size one under 'stored'.
        writeFile(dir + "/src/readme.txt", std::string(20000, 'a'));
        writeFile(dir + "/src/small.txt", "hello");
        // 2001-02-03 04:05:06 UTC
        struct timespec times[2] = {{981173106, 0}, {981173106, 0}};
        // Sets both access and modification time; the list test expects this time as text and the
        // extract test as seconds.
        utimensat(AT_FDCWD, (dir + "/src/readme.txt").c_str(), times, 0);
    }
    void TearDown() override { system(("rm -rf " + dir).c_str()); }
    // Each call overwrites the same m.txt, so a test has one manifest at a time. It lies beside
    // src, which is what lets the lines name sources as src/..., and its name appears in the
    // messages the tests look for.
    std::string manifest(const std::string& text) {
        writeFile(dir + "/m.txt", text);
        return dir + "/m.txt";
    }
};

// Mixes in what the parser must skip or trim: a comment, a blank line, leading blanks, a CRLF
// ending and trailing blanks. The entries number from 0, so Help\readme.txt is entry 2 and
// readme2.txt entry 3.
const char goodManifest[] =
    "# product\n"
    "property 0 ?Desc = Jov Demo\n"
    "  property 0 ?Empty =   \r\n"
    "\n"
    "file 10 Help\\readme.txt = src/readme.txt\n"
    "stored 10 readme2.txt = src/readme.txt\n"
    "file 10 small.txt = src/small.txt\n"
    "folder 20 Help\\Deep Folder\n"
    "link 21 ^PROG\\Jov\\Jov Demo = jov.exe /tour  \n"
    "link 21 ^DESK\\Jov Help = \"Help\\Deep Folder\" /x\n";

TEST_F(JovCli, PackListsEveryEntryInOrder) {
    std::string m = manifest(goodManifest);
    // Sources are found relative to the manifest, wherever jov runs.
    JovRun pack = jov("pack --no-check " + m + " -o " + dir + "/a.bin");
    ASSERT_EQ(0, pack.status) << pack.output;
    JovRun list = jov("list " + dir + "/a.bin");
    ASSERT_EQ(0, list.status) << list.output;
    // The pieces leave out the deflated size and CRC columns, so the test does not depend on how
    // well zlib packs. A property's size counts its closing NUL: 'Jov Demo' is 8 characters and
    // lists as 9, the empty value as 1.
    const char* expected[] = {
        "   0     0 stored            9          9 2f8b19a4 -                   ?Desc\n",
        "   1     0 stored            1          1 d202ef8d -                   ?Empty\n",
        "deflated",  "20000 ", "2001-02-03 04:05:06 Help\\readme.txt\n",
        "   3    10 stored        20000      20000",
        "small.txt\n",  // five bytes do not shrink
        "Help\\Deep Folder\n",
        "^PROG\\Jov\\Jov Demo\n",
    };
    size_t at = 0;
    for (const char* piece : expected) {
        size_t found = list.output.find(piece, at);
        ASSERT_NE(std::string::npos, found) << piece << "\n" << list.output;
        // Searching on from one past the last match makes the order count: a piece that appears
        // only earlier in the listing fails.
        at = found + 1;
    }
    std::string bytes = readFile(dir + "/a.bin");
    PayloadArchive a;
    ASSERT_EQ(0, openArchive(&a, bytes.data(), (uint32_t)bytes.size()));
    // The two blanks after /tour in the manifest are gone, while the quotes around a target with a
    // space are kept as written.
    EXPECT_STREQ("jov.exe /tour", propertyText(a, 21, "^PROG\\Jov\\Jov Demo"));
    EXPECT_STREQ("\"Help\\Deep Folder\" /x", propertyText(a, 21, "^DESK\\Jov Help"));
    EXPECT_STREQ("", propertyText(a, 0, "?Empty"));
    uint16_t flags;
    entryInfo(a, findEntry(a, 10, "small.txt"), nullptr, nullptr, &flags, nullptr);
    // small.txt was packed with 'file', not 'stored', so the flag shows that pack itself chose to
    // store it.
    EXPECT_EQ(PAYLOAD_FLAG_STORED, flags);
    closeArchive(&a);
}

TEST_F(JovCli, PackRefusesABadLineByItsNumber) {
    struct Case { const char* line; const char* message; };
    // Each message is only a part of the line printed. 4294967296 is 2^32, one more than a 32-bit
    // stage can hold, and 'src' is a folder, so it exists but cannot be read as a source.
    const Case cases[] = {
        {"files 10 a = src/small.txt", "unknown kind 'files'"},
        {"file 10  = src/small.txt", "the name is empty"},
        {"file 10 \\Windows\\a.txt = src/small.txt", "absolute"},
        {"file 10 C:\\a.txt = src/small.txt", "drive letter"},
        {"file 10 Help\\..\\..\\a.txt = src/small.txt", "'..' component"},
        {"folder 20 ..", "'..' component"},
        {"file 10 Help/a.txt = src/small.txt", "contains '/'"},
        {"file 10 missing.txt = src/missing.txt", "cannot read source 'src/missing.txt'"},
        {"file 10 a.txt = src", "cannot read source 'src'"},
        {"property 0 Desc = x", "must begin with '?'"},
        {"property x ?Desc = x", "bad stage 'x'"},
        {"property 4294967296 ?Desc = x", "bad stage"},
        {"property 0 ?Desc", "needs NAME = VALUE"},
        {"link 21 Jov Demo = jov.exe", "^PROG\\ or ^DESK\\"},
        {"link 21 ^DESK\\Jov =", "needs a target"},
        {"link 21 ^DESK\\Jov = \"Jov Player.exe /tour", "no closing quote"},
        {"link 21 ^DESK\\Jov = \"\" /tour", "target is empty"},
    };
    for (const Case& c : cases) {
        std::string m = manifest(std::string("property 0 ?Ok = 1\n") + c.line + "\n");
        JovRun pack = jov("pack --no-check " + m + " -o " + dir + "/bad.bin");
        EXPECT_EQ(1, pack.status) << c.line;
        EXPECT_NE(std::string::npos, pack.output.find("m.txt:2: ")) << c.line << ": " << pack.output;
        EXPECT_NE(std::string::npos, pack.output.find(c.message)) << c.line << ": " << pack.output;
        // The good first line must not leave a partial archive behind.
        EXPECT_FALSE(exists(dir + "/bad.bin")) << c.line;
    }
    // Tests both sides of the limit: 256 bytes are refused, and substr(1) drops one to give 255,
    // which must pack.
    std::string longName(256, 'n');
    JovRun pack = jov("pack --no-check " + manifest("folder 20 " + longName + "\n") + " -o " + dir + "/bad.bin");
    EXPECT_EQ(1, pack.status);
    EXPECT_NE(std::string::npos, pack.output.find("m.txt:1: the name is longer than 255 bytes")) << pack.output;
    EXPECT_EQ(0, jov("pack --no-check " + manifest("folder 20 " + longName.substr(1) + "\n") + " -o " + dir + "/ok.bin").status);
}

// The name rules in every kind of line; the setup meets the same names in hand-made
// archives (ArchiveNames here, the worker under Wine).
TEST_F(JovCli, PackRefusesNamesAgainstTheRules) {
    for (const BadName& bad : badNames()) {
        // Each kind gets a stage that suits it, and a folder line has no value part. A new kind in
        // badNames() needs its own branch here, or its line would hold the kind alone.
        std::string kind = bad.kind, line = kind + " ";
        if (kind == "file") line += std::string("10 ") + bad.name + " = src/small.txt";
        if (kind == "folder") line += std::string("20 ") + bad.name;
        if (kind == "link") line += std::string("21 ") + bad.name + " = " + bad.value;
        if (kind == "property") line += std::string("0 ") + bad.name + " = " + bad.value;
        SCOPED_TRACE(line);
        JovRun pack = jov("pack --no-check " + manifest("property 0 ?Ok = 1\n" + line + "\n") + " -o " + dir + "/bad.bin");
        EXPECT_EQ(1, pack.status);
        EXPECT_NE(std::string::npos, pack.output.find("m.txt:2: ")) << pack.output;
        EXPECT_NE(std::string::npos, pack.output.find(bad.fault)) << pack.output;
        EXPECT_FALSE(exists(dir + "/bad.bin"));
    }
}

// A hand-made archive, which no packer checked: jov check and jov verify refuse every
// name the setup refuses (Worker.NamesAgainstTheRulesStopBeforeAnyFile under Wine), in
// the same words, and let the same product without it pass.
TEST_F(JovCli, CheckAndVerifyGiveTheSetupsVerdictOnNames) {
    // The pointer and the length come from two separate builds, so archiveOf must give the same
    // size both times. Both temporaries last until the full expression ends, after the string has
    // copied the bytes.
    writeFile(dir + "/good.bin", std::string(reinterpret_cast<const char*>(archiveOf(productEntriesWith(nullptr)).data()),
                                             archiveOf(productEntriesWith(nullptr)).size()));
    JovRun good = jov("verify " + dir + "/good.bin");
    EXPECT_EQ(0, good.status) << good.output;
    JovRun goodCheck = jov("check " + dir + "/good.bin --script demo");
    // Only the absence of a name fault is checked. The status is left out, so other findings of
    // the check do not fail this test.
    EXPECT_EQ(std::string::npos, goodCheck.output.find("the name")) << goodCheck.output;
    for (const BadName& bad : badNames()) {
        // A bad name may have no value, and a std::string must not be built from a null pointer.
        SCOPED_TRACE(bad.name + std::string(" = ") + (bad.value ? bad.value : ""));
        std::vector<unsigned char> bytes = archiveOf(productEntriesWith(&bad));
        writeFile(dir + "/bad.bin", std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        for (const char* command : {"verify", "check", "check --script demo"}) {
            std::string words = command;
            // Puts the archive path between the command and its options: 'check --script demo'
            // becomes 'check DIR/bad.bin --script demo', and 'verify' simply gets the path at its
            // end.
            JovRun run = jov(words.substr(0, words.find(' ')) + " " + dir + "/bad.bin" +
                             (words.find(' ') == std::string::npos ? "" : words.substr(words.find(' '))));
            EXPECT_EQ(1, run.status) << command << ": " << run.output;
            EXPECT_NE(std::string::npos, run.output.find(bad.fault)) << command << ": " << run.output;
        }
    }
}

TEST_F(JovCli, UsageErrorsAnswerTwo) {
    // None of these needs a file to exist: the arguments are too few, too many, or hold a stage
    // that is no number.
    for (const char* args : {"pack", "pack m.txt", "list", "verify", "verify a b", "extract a.bin",
                             "extract a.bin out --stage x"})
        EXPECT_EQ(2, jov(args).status) << args;
}

TEST_F(JovCli, VerifyNamesWhatIsWrong) {
    ASSERT_EQ(0, jov("pack --no-check " + manifest(goodManifest) + " -o " + dir + "/a.bin").status);
    const std::string good = readFile(dir + "/a.bin");
    JovRun ok = jov("verify " + dir + "/a.bin");
    EXPECT_EQ(0, ok.status);
    EXPECT_NE(std::string::npos, ok.output.find("OK")) << ok.output;

    struct Case { const char* what; size_t offset; char value; const char* message; };
    // Each case changes one byte of a good archive. The directory offset is little-endian, so its
    // byte 3 is the highest: 0x7F there makes the offset at least 0x7F000000, far past the end.
    // The value at 200 must differ from the packed byte, or nothing would be damaged.
    const Case cases[] = {
        {"magic", 0, 'x', "bad magic"},
        {"version", ARCHIVE_AT_VERSION, 5, "version"},
        {"bounds", ARCHIVE_AT_DIRECTORY_OFFSET + 3, 0x7F, "bounds"},
        {"data", 200, 'Z', "archive CRC mismatch"},
    };
    for (const Case& c : cases) {
        std::string bad = good;
        bad[c.offset] = c.value;
        writeFile(dir + "/bad.bin", bad);
        JovRun run = jov("verify " + dir + "/bad.bin");
        EXPECT_EQ(1, run.status) << c.what;
        EXPECT_NE(std::string::npos, run.output.find(c.message)) << c.what << ": " << run.output;
    }
    // An entry whose CRC is wrong while the archive CRC holds.
    std::vector<PackEntry> entries = {textEntry(0, "?A", "1"), textEntry(0, "?B", "2")};
    std::vector<unsigned char> archive = archiveOf(entries);
    // The second record follows the first one's fixed part and its name; '?A' with its NUL takes 3
    // bytes.
    uint32_t second = readLe32(archive.data() + ARCHIVE_AT_DIRECTORY_OFFSET) + PAYLOAD_ENTRY_FIXED_SIZE + 3;
    writeLe32(archive.data() + second + ENTRY_AT_CONTENT_CRC, 0);
    // The archive CRC covers byte 22 to the end, and so the changed record. It must be computed
    // after that change, or verify would report the archive CRC and not the entry.
    writeLe32(archive.data() + ARCHIVE_AT_CRC, (uint32_t)crc32(crc32(0, Z_NULL, 0), archive.data() + 22,
                                                               (uInt)archive.size() - 22));
    writeFile(dir + "/entry.bin", std::string(archive.begin(), archive.end()));
    JovRun entry = jov("verify " + dir + "/entry.bin");
    EXPECT_EQ(1, entry.status);
    EXPECT_NE(std::string::npos, entry.output.find("entry 1 (?B): CRC mismatch")) << entry.output;

    // A missing or empty file answers 1, like a damaged archive, and not 2, since the command line
    // itself is right.
    EXPECT_EQ(1, jov("verify " + dir + "/missing.bin").status);
    writeFile(dir + "/empty.bin", "");
    EXPECT_EQ(1, jov("verify " + dir + "/empty.bin").status);
}

TEST_F(JovCli, ExtractWritesFilesFoldersAndTimes) {
    ASSERT_EQ(0, jov("pack --no-check " + manifest(goodManifest) + " -o " + dir + "/a.bin").status);
    // Neither out nor out/new exists yet, so extract has to make the whole path.
    JovRun all = jov("extract " + dir + "/a.bin " + dir + "/out/new");
    ASSERT_EQ(0, all.status) << all.output;
    EXPECT_EQ(std::string(20000, 'a'), readFile(dir + "/out/new/Help/readme.txt"));
    EXPECT_EQ("hello", readFile(dir + "/out/new/small.txt"));
    struct stat info;
    ASSERT_EQ(0, stat((dir + "/out/new/Help/readme.txt").c_str(), &info));
    EXPECT_EQ(981173106, info.st_mtim.tv_sec);
    ASSERT_EQ(0, stat((dir + "/out/new/Help/Deep Folder").c_str(), &info));
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // Properties and links are entries too, but must not turn into files or folders named after
    // them.
    EXPECT_FALSE(exists(dir + "/out/new/?Desc"));
    EXPECT_FALSE(exists(dir + "/out/new/^PROG"));

    // Only the folder entry has stage 20. Its parent Help must be made although no file of stage
    // 10 is extracted.
    ASSERT_EQ(0, jov("extract " + dir + "/a.bin " + dir + "/folders --stage 20").status);
    EXPECT_TRUE(exists(dir + "/folders/Help/Deep Folder"));
    EXPECT_FALSE(exists(dir + "/folders/small.txt"));
}

TEST_F(JovCli, ExtractWritesNothingWhenANameLeavesTheFolder) {
    for (const char* name : {"..\\escape.txt", "Help\\..\\..\\escape.txt", "sub/../../escape.txt", "\\escape.txt"}) {
        // The harmless entry comes first, so its absence afterwards shows that all names are
        // checked before the first write.
        std::vector<PackEntry> entries = {textEntry(10, "fine.txt", "x"), textEntry(10, name, "evil")};
        std::vector<unsigned char> archive = archiveOf(entries);
        writeFile(dir + "/evil.bin", std::string(archive.begin(), archive.end()));
        // With out/inner as the target, these climbing names would land in out, so that folder
        // must exist for an escape to succeed and be seen. After the first round mkdir finds it
        // there, which does no harm.
        mkdir((dir + "/out").c_str(), 0777);
        JovRun run = jov("extract " + dir + "/evil.bin " + dir + "/out/inner");
        EXPECT_EQ(1, run.status) << name;
        EXPECT_NE(std::string::npos, run.output.find("nothing written")) << run.output;
        EXPECT_FALSE(exists(dir + "/out/escape.txt")) << name;
        EXPECT_FALSE(exists(dir + "/escape.txt")) << name;
        EXPECT_FALSE(exists(dir + "/out/inner/fine.txt")) << name;
    }
}

// Whoever may write below DIR may have put links there: to a folder on the way to an
// entry, or in a file's place. Neither is followed; each is named, the rest is written.
TEST_F(JovCli, ExtractNeverWritesThroughALink) {
    // A relative link resolves from the folder that holds it, so Deep/Sub needs one more '..' than
    // Sub to reach the same victim folder.
    const struct {
        const char* what;
        const char* link;    // below DIR
        const char* target;  // what the link points at, from DIR
        const char* entry;
        const char* named;   // in the message
    } cases[] = {
        {"a folder on the way", "Sub", "../victim", "Sub\\planted.txt", "'Sub' below"},
        {"a deeper folder on the way", "Deep/Sub", "../../victim", "Deep\\Sub\\x\\planted.txt", "'Deep/Sub' below"},
        {"a folder entry", "Sub", "../victim", "Sub\\Made", "'Sub' below"},
        {"the file itself", "planted.txt", "../victim/planted.txt", "planted.txt", "'planted.txt' below"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts without the last one's link and files; a leftover planted.txt or Sub
        // would make symlink fail or blur the result.
        system(("rm -rf " + dir + "/out " + dir + "/victim").c_str());
        mkdir((dir + "/victim").c_str(), 0777);
        writeFile(dir + "/victim/planted.txt", "the victim's");
        std::string out = dir + "/out", link = out + "/" + c.link;
        // Makes only the link's parent, out or out/Deep, since symlink needs the parent to exist
        // and its own name to be free.
        system(("mkdir -p \"$(dirname '" + link + "')\"").c_str());
        ASSERT_EQ(0, symlink(c.target, link.c_str()));
        // The case is picked by its text, so rewording 'a folder entry' in the table would turn it
        // into a stage 10 file entry.
        bool folder = std::string(c.what) == "a folder entry";
        std::vector<PackEntry> entries = {textEntry(10, "fine.txt", "x"),
                                          folder ? textEntry(20, c.entry, "") : textEntry(10, c.entry, "planted")};
        if (folder) entries.back().content = {0};
        std::vector<unsigned char> archive = archiveOf(entries);
        writeFile(dir + "/linked.bin", std::string(archive.begin(), archive.end()));
        JovRun run = jov("extract " + dir + "/linked.bin " + out);
        // The status is 1 even though fine.txt is written: unlike a bad name, a link stops only
        // its own entry, but the run still counts as failed.
        EXPECT_EQ(1, run.status) << run.output;
        EXPECT_NE(std::string::npos, run.output.find(std::string(c.named) + " " + out + " is a link")) << run.output;
        EXPECT_EQ("the victim's", readFile(dir + "/victim/planted.txt"));
        // Writing the deeper case through its link would first make x in the victim folder, and
        // the folder entry would make Made, so these show a followed link even where no file was
        // written.
        EXPECT_FALSE(exists(dir + "/victim/x"));
        EXPECT_FALSE(exists(dir + "/victim/Made"));
        EXPECT_EQ(std::string("x") + '\0', readFile(out + "/fine.txt"));  // a text entry keeps its NUL
    }
}

}  // namespace
