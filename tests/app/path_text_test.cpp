/*
 * Checks the text helpers behind the folder and size displays: editing paths in place, finding
 * their roots and last components, formatting byte counts and shortening paths for display. Most
 * tests walk a table of inputs and expected strings and name the failing input in the message. The
 * editing helpers change the caller's buffer, so each table case starts from a fresh copy. The
 * remaining tests use buffers sized to the character, to pin down what is refused with the text
 * left as it was and what is cut to fit.
 */
#include "app/display_path.h"
#include "app/path_text.h"
#include "common/size_text.h"
#include <gtest/gtest.h>
#include <string.h>

#include <string>

namespace {

// One input with the result of three separate edits; each edit starts from in again, not from the
// result of the one before.
struct PathCase {
    const char* in;
    const char* added;    // after addBackslash
    const char* removed;  // after removeBackslash
    const char* parent;   // after removeLastComponent
};

// A trailing backslash does not count as a component: "C:\Apps\" and "C:\Apps" both have the
// parent "C:". Where no backslash is left to cut at, as in "C:" or "name", the parent is empty.
// Adding to an empty path still gives a lone backslash.
const PathCase pathCases[] = {
    {"", "\\", "", ""},
    {"C:", "C:\\", "C:", ""},
    {"C:\\", "C:\\", "C:", ""},
    {"C:\\Apps", "C:\\Apps\\", "C:\\Apps", "C:"},
    {"C:\\Apps\\", "C:\\Apps\\", "C:\\Apps", "C:"},
    {"C:\\Apps\\Demo\\", "C:\\Apps\\Demo\\", "C:\\Apps\\Demo", "C:\\Apps"},
    {"\\\\srv\\share", "\\\\srv\\share\\", "\\\\srv\\share", "\\\\srv"},
    {"name", "name\\", "name", ""},
};

TEST(PathText, EditsInPlace) {
    for (const PathCase& c : pathCases) {
        char text[32];
        strcpy(text, c.in);
        EXPECT_EQ(0, addBackslash(text)) << c.in;
        EXPECT_STREQ(c.added, text) << c.in;
        strcpy(text, c.in);
        removeBackslash(text);
        EXPECT_STREQ(c.removed, text) << c.in;
        strcpy(text, c.in);
        removeLastComponent(text);
        EXPECT_STREQ(c.parent, text) << c.in;
    }
}

// A root is a letter and a colon with at most one backslash after them. A second backslash, or a
// name straight after the colon, makes it something else.
TEST(PathText, DriveRootAlone) {
    const struct {
        const char* path;
        int root;
    } cases[] = {
        {"C:", 1}, {"c:\\", 1}, {"C:\\Apps", 0}, {"C:Apps", 0}, {"C:\\\\", 0},
        {"", 0},   {"C", 0},      {"\\\\srv\\share", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.root, isDriveRoot(c.path)) << c.path;
}

TEST(PathText, AddBackslashRefusesAFullBuffer) {
    // No size is passed, yet the result depends on it, so the buffer has to be a real array here.
    // Its 5 bytes are taken by four characters and the terminator.
    char text[5] = "C:\\A";  // four characters: no room for a fifth
    EXPECT_EQ(1, addBackslash(text));
    EXPECT_STREQ("C:\\A", text);
    char ends[5] = "C:A\\";  // already ends with one: nothing to add
    EXPECT_EQ(0, addBackslash(ends));
    EXPECT_STREQ("C:A\\", ends);
}

// The folder is added unless the whole last component already equals it, ignoring case. A mere
// beginning or ending in common, as in "Jov AudioVision Old", does not count, and a path that
// already matches keeps its trailing backslash.
TEST(PathText, PickedFolderGetsTheProductFolder) {
    const struct {
        const char* picked;
        const char* result;
    } cases[] = {
        {"C:\\Program Files\\Common Files", "C:\\Program Files\\Common Files\\Jov AudioVision"},
        {"C:\\Program Files\\", "C:\\Program Files\\Jov AudioVision"},
        {"C:", "C:\\Jov AudioVision"},
        {"C:\\Program Files\\Jov AudioVision", "C:\\Program Files\\Jov AudioVision"},
        {"D:\\Apps\\JOV AUDIOVISION\\", "D:\\Apps\\JOV AUDIOVISION\\"},  // ends with it already
        {"D:\\Jov AudioVision Old", "D:\\Jov AudioVision Old\\Jov AudioVision"},
        {"D:\\Old Jov AudioVision", "D:\\Old Jov AudioVision\\Jov AudioVision"},
        {"\\\\srv\\share", "\\\\srv\\share\\Jov AudioVision"},
        {"", ""},  // nothing picked stays nothing
    };
    for (const auto& c : cases) {
        char path[64];
        strcpy(path, c.picked);
        EXPECT_EQ(0, appendProductFolder(path, "Jov AudioVision")) << c.picked;
        EXPECT_STREQ(c.result, path) << c.picked;
    }
    char none[16] = "C:\\Apps";
    EXPECT_EQ(0, appendProductFolder(none, ""));  // no product folder: the pick as it is
    EXPECT_STREQ("C:\\Apps", none);
}

TEST(PathText, ProductFolderThatDoesNotFitLeavesThePathAlone) {
    // The joining backslash takes one of the three places: "\Jov" would need 16 + 4 + 1 = 21
    // bytes, while "\Jo" fills the 20 exactly. The second call reuses the buffer, so the refused
    // one must not leave a backslash behind.
    char path[20] = "C:\\Program Files";  // 16 characters: room for 3 more
    EXPECT_EQ(1, appendProductFolder(path, "Jov"));
    EXPECT_STREQ("C:\\Program Files", path);
    EXPECT_EQ(0, appendProductFolder(path, "Jo"));
    EXPECT_STREQ("C:\\Program Files\\Jo", path);
}

TEST(PathText, LastComponentAndWithin) {
    char last[8];
    const struct {
        const char* path;
        const char* last;
    } lasts[] = {{"C:\\A\\Demo", "Demo"}, {"C:\\A\\Demo\\", "Demo"}, {"Demo", "Demo"}, {"", ""}, {"C:\\", "C:"}};
    for (const auto& c : lasts) {
        EXPECT_EQ(0, lastComponent(last, sizeof last, c.path)) << c.path;
        EXPECT_STREQ(c.last, last) << c.path;
    }
    EXPECT_EQ(1, lastComponent(last, sizeof last, "C:\\Eightchr"));  // 8 characters, 7 fit
    // A folder lies within itself, and neither case nor a trailing backslash on the ancestor
    // matters. The match must end at a component boundary, so "Newer" is not inside "New". An
    // empty ancestor contains nothing.
    const struct {
        const char* path;
        const char* ancestor;
        int within;
    } withins[] = {
        {"C:\\A\\New", "C:\\A\\New", 1},      {"C:\\A\\New\\Jov", "c:\\a\\new\\", 1},
        {"C:\\A\\Newer", "C:\\A\\New", 0},    {"C:\\A", "C:\\A\\New", 0},
        {"C:\\A\\New", "", 0},
    };
    for (const auto& c : withins) EXPECT_EQ(c.within, pathWithin(c.path, c.ancestor)) << c.path << " in " << c.ancestor;
}

// Values are cut, not rounded: 1535 / 1024 = 1.499 gives "1.49 KB". From 100 of a unit on the
// decimals go, so 1048575 bytes, just short of 1 MB, show as "1023 KB". The largest input comes to
// 17179869183 GB, but the number shown is the largest 32-bit one.
TEST(SizeText, FormatsEachUnit) {
    const struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},
        {1023, "1023 bytes"},
        {1024, "1.00 KB"},
        {1535, "1.49 KB"},
        {1048575, "1023 KB"},
        {1048576, "1.00 MB"},
        {1234567, "1.17 MB"},
        {33325056, "31.78 MB"},
        {104857600, "100 MB"},
        {99 * 1048576ull + 1023 * 1024ull, "99.99 MB"},
        {0x40000000ull, "1.00 GB"},
        {0xFFFFFFFFull, "3.99 GB"},
        {~0ull, "4294967295 GB"},
    };
    for (const auto& c : cases) EXPECT_STREQ(c.text, formatSize(c.bytes)) << c.bytes;
}

// A share's root runs through the share name. The backslash after a root is included only if the
// path has one, so "C:" stays "C:", and an incomplete "\\srv" comes back whole.
TEST(SizeText, RootOfPath) {
    const struct {
        const char* path;
        const char* root;
    } cases[] = {
        {"D:\\Games\\Demo", "D:\\"},
        {"C:\\", "C:\\"},
        {"C:", "C:"},
        {"\\\\srv\\share\\dir\\x", "\\\\srv\\share\\"},
        {"\\\\srv\\share", "\\\\srv\\share"},
        {"\\\\srv", "\\\\srv"},
        {"", ""},
    };
    for (const auto& c : cases) {
        char root[256];
        rootOfPath(c.path, root, sizeof root);
        EXPECT_STREQ(c.root, root) << c.path;
    }
}

TEST(SizeText, RootOfPathCutsToItsBuffer) {
    // Six bytes hold five characters and the terminator, so the root "\\server\share\" is cut
    // within the server name.
    char root[6];
    rootOfPath("\\\\server\\share\\x", root, sizeof root);
    EXPECT_STREQ("\\\\ser", root);
}

// Ends in a backslash: the group cases replace this whole text with the prefix.
const char programs[] = "C:\\ProgramData\\Start Menu\\Programs\\";

// The length rule also holds for an empty root: "C" is not longer than 0 + 1 and shows nothing,
// while "C:" is shown. A trailing backslash is dropped before display.
TEST(DisplayPath, FileSystemAndGroupForms) {
    const struct {
        const char* prefix;
        const char* root;
        const char* separator;
        const char* path;
        const char* shown;
    } cases[] = {
        {"", "", "\\", "C:\\Program Files\\Demo\\", "C:\\Program Files\\Demo"},
        {"", "", "\\", "C:\\Program Files\\Demo", "C:\\Program Files\\Demo"},
        {"", "", "\\", "C:", "C:"},
        {"", "", "\\", "C", ""},
        {"", "", "\\", "", ""},
        {"Start->Programs", programs, "->", "C:\\ProgramData\\Start Menu\\Programs\\Demo Group\\Tools",
         "Start->Programs->Demo Group->Tools"},
        {"Start->Programs", programs, "->", "C:\\ProgramData\\Start Menu\\Programs\\Demo Group\\",
         "Start->Programs->Demo Group"},
        {"Start->Programs", programs, "->", programs, "Start->Programs"},
        // One character below the root is not longer than root + 1: the prefix alone.
        {"Start->Programs", programs, "->", "C:\\ProgramData\\Start Menu\\Programs\\X",
         "Start->Programs"},
        {"Start->Programs", programs, "->", "C:\\ProgramData\\Start Menu\\Programs\\XY",
         "Start->Programs->XY"},
    };
    for (const auto& c : cases) {
        char shown[256];
        displayPath(c.prefix, shown, sizeof shown, c.root, c.separator, c.path);
        EXPECT_STREQ(c.shown, shown) << c.path;
    }
}

TEST(DisplayPath, DoubledBackslashKeepsItsSecondAsText) {
    char shown[64];
    displayPath("", shown, sizeof shown, "", "/", "C:\\\\x");
    EXPECT_STREQ("C:/\\x", shown);
}

TEST(DisplayPath, LongPathIsCutNotOverrun) {
    std::string path = "C:";
    for (int i = 0; i < 60; ++i) path += "\\folder";
    char shown[40];
    memset(shown, 'Z', sizeof shown);
    // The call is told 32 of the 40 bytes, so shown[32] is the first one it must not touch and has
    // to keep its 'Z'. The text is cut at 31 characters, in the middle of the second "folder".
    // With an empty root no separator comes between the prefix and "C:".
    displayPath("Start->Programs", shown, 32, "", "->", path.c_str());
    EXPECT_EQ(31u, strlen(shown));
    EXPECT_EQ('Z', shown[32]);
    EXPECT_EQ(0, strncmp(shown, "Start->ProgramsC:->folder->fold", 31));
}

}  // namespace
