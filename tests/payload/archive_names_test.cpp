/*
 * Packs small product archives in memory and asks the name check for the first entry that breaks
 * the rules: -1 for a sound product, otherwise the entry's index. The offending entry is appended
 * last, so the expected index is the entry count minus one. The rules for full paths and file
 * types are called directly, and there a null result means accepted.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "payload/archive_names.h"
#include "payload/name_rules.h"
#include "tests/payload/bad_names.h"
#include "tests/payload/sample_archive.h"

namespace {

// The archive reads from the caller's buffer, so bytes has to live until closeArchive. EXPECT is
// used because ASSERT cannot return from a function that gives a value.
int32_t firstBad(const std::vector<PackEntry>& entries) {
    std::vector<unsigned char> bytes = archiveOf(entries);
    PayloadArchive archive;
    EXPECT_EQ(0, openArchive(&archive, bytes.data(), (uint32_t)bytes.size()));
    int32_t bad = firstBadEntryName(archive, 2);
    closeArchive(&archive);
    return bad;
}

TEST(ArchiveNames, EveryNameAgainstTheRulesIsFound) {
    EXPECT_EQ(-1, firstBad(productEntriesWith(nullptr)));
    for (const BadName& bad : badNames()) {
        if (bad.text != NAME_ONLY) continue;  // a value, which the setup checks in its texts
        SCOPED_TRACE(bad.name);
        std::vector<PackEntry> entries = productEntriesWith(&bad);
        EXPECT_EQ((int32_t)entries.size() - 1, firstBad(entries));
    }
}

// Which entries are links is the control stage's word: a link name in a copy stage is
// a file name, and every entry of the link stage must be a link with a sound command.
TEST(ArchiveNames, TheLinkStageDecidesWhatIsALink) {
    std::vector<PackEntry> entries = productEntriesWith(nullptr);
    entries.push_back(textEntry(10, "^PROG\\Group\\Notes", "..\\outside"));
    EXPECT_EQ(-1, firstBad(entries));
    // The same stage that ?MakeLinks names, but without the leading '^'. It is the twelfth entry,
    // so index 11 is expected.
    entries.push_back(textEntry(21, "Read Me", "readme.txt"));
    EXPECT_EQ((int32_t)entries.size() - 1, firstBad(entries));

    // A command may be deflated: it is judged by its inflated text.
    for (const char* target : {"readme.txt", "..\\readme.txt"}) {
        SCOPED_TRACE(target);
        std::vector<PackEntry> deflated = productEntriesWith(nullptr);
        // The run of 200 spaces gives the deflater something to shrink and still leaves the path
        // as the first word of the command. Only the target starting with ".." is bad, at index
        // 10.
        PackEntry link = textEntry(21, "^DESK\\Far", target + std::string(200, ' ') + "/x");
        link.mayDeflate = 1;
        deflated.push_back(link);
        EXPECT_EQ(target[0] == '.' ? (int32_t)deflated.size() - 1 : -1, firstBad(deflated));
    }
}

TEST(NameRules, FullPathsAsTheUninstallerReadsThem) {
    for (const char* path : {"C:\\", "c:\\Program Files\\Jov\\", "D:\\Jov\\Help\\Read Me.txt"})
        EXPECT_EQ(nullptr, fullPathFault(path)) << path;
    // Doubled separators fail even at the end, while the single trailing backslash above passes.
    for (const char* path : {"C:", "C:Jov", "\\\\server\\share\\x", "C:\\\\", "C:\\Jov\\\\", "C:\\Jov\\\\x",
                             "C:\\Jov.\\x", "C:\\Jov\\x ", "C:\\Jov\\..\\x", "C:\\Jov\\CON", "C:\\Jov\\aux.txt",
                             "C:\\Jov\\a:b", "C:\\Jov/x", "C:\\Jov\\\x7f"})
        EXPECT_NE(nullptr, fullPathFault(path)) << path;
}

TEST(NameRules, FileTypesMayNotTakeOverExecutableOrSystemOnes) {
    struct Case { const char* extension; const char* className; bool accepted; };
    // Either part may be null but not both, and an empty class name is not the same as a null one.
    // Case does not matter: ".LNK" and "ExeFile" are refused too.
    const Case cases[] = {
        {".jov", "Jov_JOV", true},          {".jov", nullptr, true},
        {nullptr, "JovMedia", true},        {".tar.gz", "Jov.Archive", true},
        {".exe", "Jov_EXE", false},         {".LNK", "Jov_LNK", false},
        {".Scr", nullptr, false},           {".jov", "exefile", false},
        {".jov", "Directory", false},       {".jov", "ExeFile", false},
        {"jov", "Jov_JOV", false},          {".", "Jov_JOV", false},
        {".jov\\shell", "Jov_JOV", false},  {".jov", "Jov\\shell", false},
        {".jov", ".mp3", false},            {".jov.", "Jov_JOV", false},
        {".jov", "", false},                {nullptr, nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.accepted, fileTypeFault(c.extension, c.className) == nullptr)
            << (c.extension ? c.extension : "(none)") << " " << (c.className ? c.className : "(none)");
}

}  // namespace
