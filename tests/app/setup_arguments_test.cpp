// The setup program's command line: what an unattended install may ask for, and what
// is refused as a usage error before anything is touched.
#include "app/setup_arguments.h"
#include <gtest/gtest.h>
#include <string>

namespace {

struct Accepted {
    const char* line;
    const char* group;
    const char* account;
    const char* folder;
    int allowDowngrade = 0;
};

TEST(SetupArguments, ReadsSilentInstallOptions) {
    const Accepted cases[] = {
        {"setup.exe /S", "", "", ""},
        {"\"C:\\my files\\setup.exe\" /s", "", "", ""},
        {"setup /S \"/G=Jov Tools\\Audio\" /LOG=C:\\logs\\jov.txt", "Jov Tools\\Audio",
         "C:\\logs\\jov.txt", ""},
        {"setup /S /log=\"C:\\my logs\\jov.txt\"", "", "C:\\my logs\\jov.txt", ""},
        // /D= takes the rest of the line as it stands, blanks and all.
        {"setup /S /G=Jov /D=E:\\Program Files\\Jov  Audio  ", "Jov", "", "E:\\Program Files\\Jov  Audio"},
        {"setup /S /d=E:\\Apps G=X", "", "", "E:\\Apps G=X"},
        {"setup /S /D=\"E:\\Program Files\\Jov\"", "", "", "E:\\Program Files\\Jov"},
        {"setup /S \"/D=E:\\Program Files\\Jov\"", "", "", "E:\\Program Files\\Jov"},
        {"setup /S /D=E:\\Apps\\", "", "", "E:\\Apps"},
        {"setup /S /AllowDowngrade /D=E:\\Apps", "", "", "E:\\Apps", 1},
        {"setup", "", "", ""},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.line);
        SetupArguments args;
        const char* problem = "unset";
        ASSERT_EQ(0, parseSetupArguments(c.line, &args, &problem)) << problem;
        EXPECT_EQ(nullptr, problem);
        EXPECT_EQ(std::string(c.line) != "setup", args.silent != 0);
        EXPECT_STREQ(c.group, args.group);
        EXPECT_STREQ(c.account, args.accountPath);
        EXPECT_STREQ(c.folder, args.folder);
        EXPECT_EQ(c.allowDowngrade, args.allowDowngrade);
    }
}

TEST(SetupArguments, RefusesWhatItCannotCarryOut) {
    struct Case {
        const char* line;
        const char* problem;
        int silent;  // known even so, for whether a box may be shown
    } cases[] = {
        {"setup /X", "an unknown argument", 0},
        {"setup /S /G=Jov Tools", "an unknown argument", 1},  // a group with blanks is quoted
        {"setup /silent /S", "an unknown argument", 1},
        {"setup /S /S", "an option given twice", 1},
        {"setup /S /ALLOWDOWNGRADE /allowdowngrade", "an option given twice", 1},
        {"setup /S /G=A /G=B", "an option given twice", 1},
        {"setup /S /G=", "an option without a value", 1},
        {"setup /S /LOG=", "an option without a value", 1},
        {"setup /S /D=", "an option without a value", 1},
        {"setup /G=Jov", "/G=, /LOG= or /D= without /S", 0},
        {"setup /D=C:\\Apps", "/G=, /LOG= or /D= without /S", 0},
        {"setup /S \"/D=C:\\Apps\" /G=Jov", "an argument after /D=", 1},
        {"setup /S /D=C:\\", "a drive root cannot be the installation folder", 1},
        {"setup /S /D=C:", "the folder is not a full path such as C:\\Apps\\Product", 1},
        {"setup /S /D=Apps\\Jov", "the folder is not a full path such as C:\\Apps\\Product", 1},
        {"setup /S /D=\\\\server\\share\\Jov", "the folder is not a full path such as C:\\Apps\\Product", 1},
        {"setup /S /D=C:/Apps", "the folder is not a full path such as C:\\Apps\\Product", 1},
        {"setup /S /D=C:\\Apps\\..\\Windows", "the name has a '..' component", 1},
        {"setup /S /D=C:\\Apps\\\\Jov", "the name has an empty component", 1},
        {"setup /S /D=C:\\Apps\\Jov.", "a component ends in a dot or a space", 1},
        {"setup /S /D=C:\\Apps\\nul", "the name is a reserved device name", 1},
        {"setup /S /D=C:\\Apps\\J*v", "the name contains '*'", 1},
        {"setup /S /D=C:\\Apps\\\"Jov", "the name contains '\"'", 1},
        {"setup /S /G=..\\..\\Desktop", "the name has a '..' component", 1},
        {"setup /S /G=C:\\Jov", "the name has a drive letter", 1},
        {"setup /S /G=\\Jov", "the name is absolute", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SetupArguments args;
        const char* problem = nullptr;
        EXPECT_EQ(1, parseSetupArguments(c.line, &args, &problem));
        EXPECT_STREQ(c.problem, problem);
        EXPECT_EQ(c.silent, args.silent);
    }
}

// 300 characters exceed the limit of 255 for all three options, with or without quotes. The value
// must be refused rather than cut, since a shortened path would name a different place.
TEST(SetupArguments, RefusesValuesThatDoNotFit) {
    std::string name(300, 'x');
    const std::string lines[] = {"setup /S /G=" + name, "setup /S /D=C:\\" + name,
                                 "setup /S \"/LOG=" + name + "\""};
    for (const std::string& line : lines) {
        // The trace shows only the start of the line, enough to tell which option failed without
        // printing 300 letters.
        SCOPED_TRACE(line.substr(0, 20));
        SetupArguments args;
        const char* problem = nullptr;
        EXPECT_EQ(1, parseSetupArguments(line.c_str(), &args, &problem));
        EXPECT_STREQ("a value longer than 255 characters", problem);
    }
    // The program's own path is no argument: a long one is no reason to refuse.
    SetupArguments args;
    const char* problem = nullptr;
    // The program path alone has 3 + 300 + 10 = 313 characters, over the limit for a value, yet /S
    // after it is still found.
    EXPECT_EQ(0, parseSetupArguments(("\"C:\\" + name + "\\setup.exe\" /S").c_str(), &args, &problem));
    EXPECT_EQ(1, args.silent);
}

}  // namespace
