/*
 * Runs whole archives and single strings through the name rules and checks what is refused. The
 * archive tests take their entries from productEntriesWith and hand them to firstBad, which builds
 * and opens a real archive, then compare the index it returns with the place the bad entry was
 * put. The other tests call the rule functions directly: null means accepted, anything else is the
 * reason for refusal.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "payload/archive_names.h"
#include "payload/name_rules.h"
#include "tests/payload/bad_names.h"
#include "tests/payload/sample_archive.h"

namespace {

// Returns the index of the first entry the rules refuse, or -1 if they accept them all. The 2 is
// the control stage of the entries used here, whose properties say which stages hold files,
// folders and links. The reason is copied into why before the archive closes; with no fault, why
// becomes an empty string.
int32_t firstBad(const std::vector<PackEntry>& entries, std::string* why = nullptr) {
    std::vector<unsigned char> bytes = archiveOf(entries);
    PayloadArchive archive;
    EXPECT_EQ(0, openArchive(&archive, bytes.data(), (uint32_t)bytes.size()));
    const char* fault = nullptr;
    int32_t bad = firstBadEntryName(archive, 2, &fault);
    if (why) *why = fault ? fault : "";
    closeArchive(&archive);
    return bad;
}

TEST(ArchiveNames, EveryNameAgainstTheRulesIsFound) {
    EXPECT_EQ(-1, firstBad(productEntriesWith(nullptr)));
    for (const BadName& bad : badNames()) {
        SCOPED_TRACE(bad.name + std::string(" = ") + (bad.value ? bad.value : ""));
        std::vector<PackEntry> entries = productEntriesWith(&bad);
        // A bad entry is normally appended, so the last index is expected. A bad value whose
        // property is already in the product takes that entry's place instead: a bad ?Desc must be
        // reported at 0, a bad ?Company at 10, after the ten product entries.
        int32_t at = (int32_t)entries.size() - 1;
        for (size_t i = 0; i < entries.size(); i++)
            if (bad.text != NAME_ONLY && entries[i].stage == 0 && entries[i].name == bad.name) at = (int32_t)i;
        std::string why;
        EXPECT_EQ(at, firstBad(entries, &why));
        EXPECT_NE(std::string::npos, why.find(bad.fault)) << why;
    }
}

// Only what becomes a name is judged by its value, and an empty value names nothing.
TEST(ArchiveNames, PropertyValuesThatNameNothingAreFree) {
    for (const char* name : {"?WebSite", "?Date", "?Type1.Class", "?Types.Verb.open", "?TypeX.Icon", "?Type1.Iconic"})
        EXPECT_EQ(nullptr, propertyValueFault(name, "..\\C:\\x:y")) << name;
    for (const char* name : {"?Company", "?MainEXE", "?Type1.Verb.open", "?Type1.Icon"})
        EXPECT_EQ(nullptr, propertyValueFault(name, "")) << name;
    EXPECT_EQ(nullptr, propertyValueFault("?type12.verb.Open with Notes", "\"Tools\\Notes View.exe\" \"%1\""));
    EXPECT_EQ(nullptr, propertyValueFault("?Type1.Icon", "Notes.exe,3"));
    EXPECT_NE(nullptr, propertyValueFault("?Type1.Icon", "Notes.exe:x,3"));
}

// Which entries are links is the control stage's word: a link name in a copy stage is
// a file name, and every entry of the link stage must be a link with a sound command.
TEST(ArchiveNames, TheLinkStageDecidesWhatIsALink) {
    std::vector<PackEntry> entries = productEntriesWith(nullptr);
    entries.push_back(textEntry(10, "^PROG\\Group\\Notes", "..\\outside"));
    EXPECT_EQ(-1, firstBad(entries));
    entries.push_back(textEntry(21, "Read Me", "readme.txt"));
    EXPECT_EQ((int32_t)entries.size() - 1, firstBad(entries));

    // A command may be deflated: it is judged by its inflated text.
    for (const char* target : {"readme.txt", "..\\readme.txt"}) {
        SCOPED_TRACE(target);
        std::vector<PackEntry> deflated = productEntriesWith(nullptr);
        // The run of 200 spaces makes the text worth deflating. The target ends where the spaces
        // begin, so /x counts as its arguments.
        PackEntry link = textEntry(21, "^DESK\\Far", target + std::string(200, ' ') + "/x");
        link.mayDeflate = 1;
        deflated.push_back(link);
        EXPECT_EQ(target[0] == '.' ? (int32_t)deflated.size() - 1 : -1, firstBad(deflated));
    }
}

TEST(NameRules, FullPathsAsTheUninstallerReadsThem) {
    for (const char* path : {"C:\\", "c:\\Program Files\\Jov\\", "D:\\Jov\\Help\\Read Me.txt"})
        EXPECT_EQ(nullptr, fullPathFault(path)) << path;
    // A full path needs a drive letter, a colon and a backslash, so a network path fails. One
    // closing backslash is accepted, a doubled one is not, and each component is held to the rules
    // for file names.
    for (const char* path : {"C:", "C:Jov", "\\\\server\\share\\x", "C:\\\\", "C:\\Jov\\\\", "C:\\Jov\\\\x",
                             "C:\\Jov.\\x", "C:\\Jov\\x ", "C:\\Jov\\..\\x", "C:\\Jov\\CON", "C:\\Jov\\aux.txt",
                             "C:\\Jov\\a:b", "C:\\Jov/x", "C:\\Jov\\\x7f"})
        EXPECT_NE(nullptr, fullPathFault(path)) << path;
}

TEST(NameRules, FileTypesMayNotTakeOverExecutableOrSystemOnes) {
    struct Case { const char* extension; const char* className; bool accepted; };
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
