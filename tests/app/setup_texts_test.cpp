#include "app/setup_texts.h"
#include <gtest/gtest.h>
#include <string.h>

#include <string>

namespace {

TEST(SetupTexts, DefaultLocation) {
    const struct {
        const char* windows;
        const char* location;
        const char* folder;
    } cases[] = {
        {"D:\\WINDOWS", ":\\Demo", "D:\\Demo\\"},
        {"C:\\windows", "E:\\Apps", "E:\\Apps\\"},
        {"C:\\windows", "E:\\Apps\\", "E:\\Apps\\"},
        {"C:\\windows", "", "\\"},
        {"C:\\windows", ":", "C:\\"},
    };
    // A location that begins with a colon borrows the drive letter of the Windows folder:
    // "D:\WINDOWS" and ":\Demo" give "D:\Demo\". A backslash is added where none ends the text, so
    // "E:\Apps" and "E:\Apps\" come out alike.
    for (const auto& c : cases) {
        char folder[256] = "old";
        EXPECT_EQ(0, composeDefaultLocation(folder, sizeof folder, c.windows, c.location));
        EXPECT_STREQ(c.folder, folder) << c.location;
    }
}

TEST(SetupTexts, RefusalsLeaveTheFieldAlone) {
    char folder[256] = "C:\\kept\\";
    EXPECT_EQ(1, composeDefaultLocation(folder, sizeof folder, "C:\\windows", nullptr));
    std::string longLocation = "C:\\" + std::string(297, 'x');  // 300 characters
    EXPECT_EQ(1, composeDefaultLocation(folder, sizeof folder, "C:\\windows", longLocation.c_str()));
    // 254 characters plus the backslash still fit 256 bytes; 255 do not.
    std::string fits = "C:\\" + std::string(251, 'y');
    std::string tooLong = fits + "y";
    EXPECT_EQ(1, composeDefaultLocation(folder, sizeof folder, "C:\\windows", tooLong.c_str()));
    // Three refusals in a row, for null, 300 and 255 characters, must have left the first text in
    // place.
    EXPECT_STREQ("C:\\kept\\", folder);
    EXPECT_EQ(0, composeDefaultLocation(folder, sizeof folder, "C:\\windows", fits.c_str()));
    EXPECT_EQ(255u, strlen(folder));
}

TEST(SetupTexts, LabelDoublesEveryAmpersand) {
    const struct {
        const char* text;
        const char* label;
    } cases[] = {
        {"Start Jov & Co", "Start Jov && Co"},
        {"&&", "&&&&"},
        {"ends &", "ends &&"},
        {"none", "none"},
        {"", ""},
    };
    for (const auto& c : cases) {
        char label[32] = "old";
        EXPECT_EQ(0, labelText(label, sizeof label, c.text));
        EXPECT_STREQ(c.label, label) << c.text;
    }
    // "a&b" needs five bytes with its NUL once doubled.
    char label[5] = "old";
    // Doubled, "a&b" is "a&&b": four characters and the NUL. A limit of 4 must refuse it rather
    // than cut it, since a cut could split the pair.
    EXPECT_EQ(1, labelText(label, 4, "a&b"));
    EXPECT_STREQ("old", label);
    EXPECT_EQ(0, labelText(label, 5, "a&b"));
    EXPECT_STREQ("a&&b", label);
    EXPECT_EQ(1, labelText(label, sizeof label, nullptr));
}

TEST(SetupTexts, GroupFolder) {
    char group[256] = "old";
    EXPECT_EQ(0, composeGroupFolder(group, sizeof group, "C:\\Programs\\", "Demo Group"));
    EXPECT_STREQ("C:\\Programs\\Demo Group\\", group);
    EXPECT_EQ(1, composeGroupFolder(group, sizeof group, "C:\\Programs\\", nullptr));
    // The programs folder below has 35 characters, so the joined text would need 275 before its
    // last backslash.
    std::string longGroup(240, 'g');  // fits groupName, not programsFolder plus it
    EXPECT_EQ(1, composeGroupFolder(group, sizeof group, "C:\\ProgramData\\Start Menu\\Programs\\",
                                    longGroup.c_str()));
    EXPECT_STREQ("C:\\Programs\\Demo Group\\", group);
}

TEST(SetupTexts, InstallLogPathTakesTheExtensionOfTheFileName) {
    const struct {
        const char* folder;
        const char* mainExe;
        const char* log;
    } cases[] = {
        {"C:\\Program Files\\Jov\\", "JovAV.exe", "C:\\Program Files\\Jov\\JovAV.jsi"},
        {"C:\\Apps\\", "bin\\Main.program.exe", "C:\\Apps\\bin\\Main.program.jsi"},
        // A dot in a folder name is not the extension.
        {"C:\\Jov.v2\\", "JovAV", "C:\\Jov.v2\\JovAV.jsi"},
        {"C:\\Apps\\", "tools.d\\run", "C:\\Apps\\tools.d\\run.jsi"},
        {"C:\\Apps\\", ".hidden", "C:\\Apps\\.hidden.jsi"},
        {"C:\\Apps\\", "Main.", "C:\\Apps\\Main.jsi"},
    };
    // The extension starts at the last dot after the last backslash, and a leading dot does not
    // count: ".hidden" gains ".jsi" instead of being replaced by it.
    for (const auto& c : cases) {
        char log[256];
        EXPECT_EQ(0, composeInstallLogPath(log, sizeof log, c.folder, c.mainExe));
        EXPECT_STREQ(c.log, log) << c.mainExe;
    }
}

TEST(SetupTexts, InstallLogPathThatWouldNotFitIsRefused) {
    char log[256] = "unchanged";
    std::string folder = "C:\\" + std::string(246, 'f') + "\\";  // 250 characters
    // 250 characters plus "JovAV.jsi" make 259, too many for 256 bytes. With "J.jsi" the sum is
    // 255, which fits exactly with the NUL.
    EXPECT_EQ(1, composeInstallLogPath(log, sizeof log, folder.c_str(), "JovAV"));
    EXPECT_STREQ("unchanged", log);
    EXPECT_EQ(0, composeInstallLogPath(log, sizeof log, folder.c_str(), "J.exe"));
    EXPECT_EQ(folder + "J.jsi", log);
}

TEST(SetupTexts, JoinRefusesWhatDoesNotFit) {
    char out[8] = "keep";
    // Seven characters and the NUL fill the eight bytes; the eight characters of the next join do
    // not fit.
    EXPECT_EQ(0, joinText(out, sizeof out, "abc", "defg"));
    EXPECT_STREQ("abcdefg", out);
    EXPECT_EQ(1, joinText(out, sizeof out, "abcd", "efgh"));
    EXPECT_STREQ("abcdefg", out);
    EXPECT_EQ(1, joinText(out, sizeof out, nullptr, "x"));
}

// The Programs list opens URLInfoAbout as it stands: a bare host needs its scheme.
TEST(SetupTexts, WebAddressGetsHttpOnlyWithoutAScheme) {
    const struct {
        const char* site;
        const char* address;
    } cases[] = {
        {"www.jovlabs.example", "http://www.jovlabs.example"},
        {"www.jovlabs.example:8080/help", "http://www.jovlabs.example:8080/help"},
        {"localhost:8080", "http://localhost:8080"},
        {"http://www.jovlabs.example/", "http://www.jovlabs.example/"},
        {"HTTPS://secure.example", "HTTPS://secure.example"},
        {"svn+ssh://host/repo", "svn+ssh://host/repo"},
        {"MailTo:help@jovlabs.example", "MailTo:help@jovlabs.example"},
        {"1http://x", "http://1http://x"},
        {"", ""},
    };
    for (const auto& c : cases) {
        char out[64] = "old";
        EXPECT_EQ(0, composeWebAddress(out, sizeof out, c.site)) << c.site;
        EXPECT_STREQ(c.address, out) << c.site;
    }
    char small[16] = "kept";
    EXPECT_EQ(1, composeWebAddress(small, sizeof small, "www.example.com"));  // 22 with the scheme
    EXPECT_STREQ("kept", small);
    EXPECT_EQ(1, composeWebAddress(small, sizeof small, nullptr));
}

TEST(SetupTexts, InstallDateIsYearMonthDayInEightDigits) {
    char date[16] = "";
    EXPECT_EQ(0, composeInstallDate(date, sizeof date, 2026, 12, 29));
    EXPECT_STREQ("20261229", date);
    EXPECT_EQ(0, composeInstallDate(date, sizeof date, 2001, 2, 3));
    EXPECT_STREQ("20010203", date);
    const struct {
        unsigned year, month, day;
    } bad[] = {{2026, 13, 1}, {2026, 0, 1}, {2026, 1, 0}, {2026, 1, 32}, {10000, 1, 1}};
    for (const auto& b : bad) {
        EXPECT_EQ(1, composeInstallDate(date, sizeof date, b.year, b.month, b.day)) << b.year << b.month << b.day;
        EXPECT_STREQ("20010203", date);
    }
    char eight[8];
    EXPECT_EQ(1, composeInstallDate(eight, sizeof eight, 2026, 12, 29));
}

}  // namespace
