// Manifests as editors write them: UTF-8 with or without a mark, names and texts
// turned into the setup's code page, either slash in source paths, and tree lines.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "payload/pack_manifest.h"

namespace {

// Each test gets a new folder with the same small source tree, so files or links that one test
// adds cannot reach another.
struct Manifest : ::testing::Test {
    std::string dir;
    void SetUp() override {
        // An array, not a pointer to a literal, because mkdtemp writes the folder's real name over
        // the X's.
        char pattern[] = "/tmp/jov-manifest-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir = pattern;
        // Parents stand before their children, as mkdir makes one level at a time.
        for (const char* folder : {"/src", "/src/tree", "/src/tree/a", "/src/tree/.git", "/src/tree/sub"})
            mkdir((dir + folder).c_str(), 0777);
        // The name with \xC3\x9C is "Übersicht.txt" in UTF-8. The literal is split after the
        // escape because b is a hex digit and would be read as part of it. The .pdb file and .git
        // are there for the tree test to exclude.
        for (const char* file : {"/src/small.txt", "/src/\xC3\x9C" "bersicht.txt", "/src/tree/b.txt", "/src/tree/a/x.txt",
                                 "/src/tree/a/y.pdb", "/src/tree/.git/config", "/src/tree/sub/\xC3\x9C.txt"})
            write(dir + file, "x");
    }
    // Runs even when SetUp failed; dir is then empty and rm -rf has nothing to remove.
    void TearDown() override { system(("rm -rf " + dir).c_str()); }
    static void write(const std::string& path, const std::string& text) {
        // Binary keeps the bytes as given, and the temporary stream closes at the end of the
        // statement, so the file is complete before anything reads it.
        std::ofstream(path, std::ios::binary) << text;
    }
    // Loads the text as m.txt; error holds the fault without the manifest's folder.
    int load(const std::string& text, std::vector<PackEntry>* entries, std::string* error,
             std::vector<int>* lines = nullptr) {
        write(dir + "/m.txt", text);
        int result = loadManifest(dir + "/m.txt", entries, error, lines);
        // The folder's name differs with each run; cutting every mention of it lets tests compare
        // whole messages, such as "m.txt:2: ...".
        for (size_t at; (at = error->find(dir + "/")) != std::string::npos;) error->erase(at, dir.size() + 1);
        return result;
    }
};

// What the archive will hold: a file's content is read from its source as it is packed.
std::string content(const PackEntry& e) {
    // Entries without a source, such as properties and links, carry their bytes themselves, a
    // closing zero included where there is one.
    if (e.source.empty()) return std::string(e.content.begin(), e.content.end());
    std::ifstream in(e.source, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(Manifest, UtfEightBecomesTheSetupsCodePage) {
    // In Windows-1252 ü is the single byte FC and the euro sign 80. The third case names its code
    // page on the line after the text it applies to, so the page must count for the whole
    // manifest, wherever it stands.
    const struct {
        const char* what;
        std::string text;
        std::string name, value;  // of the last entry, as the archive holds them
    } cases[] = {
        {"Windows-1252 by default", "property 0 ?Desc = M\xC3\xBCller & S\xC3\xB6hne\n", "?Desc",
         "M\xFCller & S\xF6hne"},
        {"after a byte-order mark", "\xEF\xBB\xBFproperty 0 ?Desc = \xE2\x82\xAC 5\n", "?Desc", "\x80 5"},
        {"a code page named", "property 0 ?Desc = \xD0\x9F\xD1\x80\xD0\xB8\nproperty 0 ?CodePage = 1251\n", "?CodePage",
         "1251"},
        {"a file's name, its UTF-8 source kept", "file 10 \xC3\x9C" "bersicht.txt = src/\xC3\x9C" "bersicht.txt\n",
         "\xDC" "bersicht.txt", "x"},
        {"a backslash in the source", "file 10 small.txt = src\\small.txt\n", "small.txt", "x"},
        {"a link's name and command", "link 21 ^PROG\\Caf\xC3\xA9 = caf\xC3\xA9.exe\n", "^PROG\\Caf\xE9", "caf\xE9.exe"},
    };
    for (const auto& c : cases) {
        std::vector<PackEntry> entries;
        std::string error;
        ASSERT_EQ(0, load(c.text, &entries, &error)) << c.what << ": " << error;
        // Only the last entry is compared; in the third case that is ?CodePage itself, which is
        // why its text is looked at separately below.
        EXPECT_EQ(c.name, entries.back().name) << c.what;
        std::string value = content(entries.back());
        if (!value.empty() && value.back() == '\0') value.pop_back();
        EXPECT_EQ(c.value, value) << c.what;
    }
    // The Cyrillic text went in as code page 1251 bytes.
    std::vector<PackEntry> entries;
    std::string error;
    ASSERT_EQ(0, load(cases[2].text, &entries, &error));
    // Three letters, one byte each, and the closing zero: the length of 4 takes in the literal's
    // own terminator.
    EXPECT_EQ(std::string("\xCF\xF0\xE8", 4), content(entries[0]));
}

TEST_F(Manifest, RefusesWhatTheCodePageCannotHoldWithItsLine) {
    const struct {
        const char* what;
        std::string text, error;
    } cases[] = {
        {"not in Windows-1252", "# Acme\nproperty 0 ?Desc = \xC5\x81" "ódź\n",
         "m.txt:2: '\xC5\x81' (U+0141) has no place in code page 1252"},
        {"not UTF-8", "property 0 ?Desc = M\xFCller\n", "m.txt:1: the text is not UTF-8 (byte 0xFC)"},
        {"an overlong form", "property 0 ?Desc = \xC0\xAF\n", "m.txt:1: the text is not UTF-8 (byte 0xC0)"},
        {"a tree file's name", "tree 10 Docs = src/tree\nproperty 0 ?CodePage = 1251\n",
         "m.txt:1: 'sub/\xC3\x9C.txt': '\xC3\x9C' (U+00DC) has no place in code page 1251"},
        {"an unknown code page", "property 0 ?Desc = x\nproperty 0 ?CodePage = 65001\n",
         "m.txt:2: ?CodePage: '65001' is not a code page the packer writes (874, 1250 to 1258)"},
    };
    for (const auto& c : cases) {
        std::vector<PackEntry> entries;
        std::string error;
        EXPECT_EQ(1, load(c.text, &entries, &error)) << c.what;
        EXPECT_EQ(c.error, error) << c.what;
    }
}

// The same tree is walked with and without exclusions: *.pdb drops files at any depth and .git a
// whole folder, while the second tree, which excludes nothing, keeps y.pdb. Folders list their
// files in no fixed order, so the expected names also hold the loader to one of its own. A target
// of "." adds no folder before the names.
TEST_F(Manifest, ATreeAddsItsFilesInOneOrderWithoutTheExcluded) {
    std::vector<PackEntry> entries;
    std::vector<int> lines;
    std::string error;
    ASSERT_EQ(0, load("property 0 ?Desc = x\n"
                      "tree 10 Docs = src\\tree exclude *.pdb .git\n"
                      "tree 11 . = src/tree/a\n",
                      &entries, &error, &lines))
        << error;
    std::vector<std::string> names;
    for (const PackEntry& e : entries) names.push_back(std::to_string(e.stage) + " " + e.name);
    const std::vector<std::string> expected = {"0 ?Desc", "10 Docs\\a\\x.txt", "10 Docs\\b.txt", "10 Docs\\sub\\\xDC.txt",
                                               "11 x.txt", "11 y.pdb"};
    EXPECT_EQ(expected, names);
    // One line number for each entry, in step with entries: all files of a tree carry the line of
    // the tree.
    EXPECT_EQ((std::vector<int>{1, 2, 2, 2, 3, 3}), lines);
    EXPECT_EQ(1, entries[1].mayDeflate);

    // The last case must stay last: its reason is looked for in error after the loop.
    const struct {
        const char* what;
        std::string text, error;
    } refused[] = {
        {"no such folder", "tree 10 Docs = src/none\n", "m.txt:1: cannot read folder 'src/none': No such file or directory"},
        {"all excluded", "tree 10 Docs = src/tree/a exclude *\n", "m.txt:1: no file below 'src/tree/a'"},
        {"a pattern missing", "tree 10 Docs = src/tree exclude\n", "m.txt:1: exclude needs a pattern"},
        {"a bad folder name", "tree 10 ..\\Docs = src/tree\n", "m.txt:1: "},  // the name rules' reason
    };
    for (const auto& c : refused) {
        entries.clear();
        EXPECT_EQ(1, load(c.text, &entries, &error)) << c.what;
        // Position 0 means the message starts with the expected text, which leaves the end of the
        // last case's message open.
        EXPECT_EQ(0u, error.find(c.error)) << c.what << ": " << error;
    }
    EXPECT_NE(std::string::npos, error.find("'..\\Docs'")) << error;
    // A link to a folder could lead anywhere, back up the tree too.
    ASSERT_EQ(0, symlink("..", (dir + "/src/tree/sub/up").c_str()));
    // The link is made only now because every earlier load of src/tree would have been refused for
    // it. It leads from sub back to src/tree, so following it would never end.
    EXPECT_EQ(1, load("tree 10 Docs = src/tree\n", &entries, &error));
    EXPECT_NE(std::string::npos, error.find("is a link to a folder")) << error;
}

}  // namespace
