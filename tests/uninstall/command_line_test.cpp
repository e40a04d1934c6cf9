// The uninstaller's command line, split the way CommandLineToArgvW splits it.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "uninstall/command_line.h"
#include "uninstall/log_trust.h"
#include "log_fixture.h"

namespace {

std::vector<std::string> split(const char* line) {
    std::vector<std::string> args;
    const char* cursor = line;
    char arg[64];
    int got;
    for (bool program = true; (got = nextArgument(&cursor, arg, sizeof arg, program)) == 1; program = false)
        args.push_back(arg);
    if (got < 0) args.push_back("<too long>");
    return args;
}

TEST(CommandLine, SplitsLikeCommandLineToArgvW) {
    struct Case {
        const char* line;
        std::vector<std::string> args;
    } cases[] = {
        {"p a b", {"p", "a", "b"}},
        {"  p\t a  \t b  ", {"p", "a", "b"}},
        {"\"C:\\my dir\\p.exe\" \"C:\\a b\\c.jsi\"", {"C:\\my dir\\p.exe", "C:\\a b\\c.jsi"}},
        // The program name knows no escapes; what follows its closing quote starts the next argument.
        {"\"C:\\dir\\\"x y", {"C:\\dir\\", "x", "y"}},
        {"p a\\\\b", {"p", "a\\\\b"}},              // backslashes alone are literal
        {"p a\\\"b", {"p", "a\"b"}},                // \" is a literal quote
        {"p a\\\\\\\"b", {"p", "a\\\"b"}},          // \\\" : one backslash, a literal quote
        {"p \"a\\\\\" b", {"p", "a\\", "b"}},       // \\" : one backslash, the quote closes
        {"p a\"b c\"d", {"p", "ab cd"}},             // quotes inside an argument
        {"p \"ab\"\"c d\" e", {"p", "ab\"c", "d e"}},  // "" inside quotes: a quote, and the quotes end
        {"p \"\"", {"p", ""}},
        {"p \"unclosed arg", {"p", "unclosed arg"}},
        {"p", {"p"}},
        {"", {}},
        {"p 0123456789012345678901234567890123456789012345678901234567890123", {"p", "<too long>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.args, split(c.line));
    }
}

TEST(CommandLine, AcceptsOnlyQuietAndOneLog) {
    struct Case {
        const char* line;
        int result;
        int quiet;
        const char* log;
    } cases[] = {
        {"\"C:\\windows\\JOV_UI.EXE\" \"C:\\Program Files\\Jov Demo\\JovDemo.jsi\"", 0, 0,
         "C:\\Program Files\\Jov Demo\\JovDemo.jsi"},
        {"JOV_UI.EXE /quiet \"C:\\a b\\c.jsi\"", 0, 1, "C:\\a b\\c.jsi"},
        {"JOV_UI.EXE /QUIET C:\\c.jsi", 0, 1, "C:\\c.jsi"},
        {"JOV_UI.EXE", 1, 0, ""},
        {"JOV_UI.EXE /quiet", 1, 1, ""},  // still quiet: the mistake is not shown
        {"JOV_UI.EXE \"\"", 1, 0, ""},
        {"JOV_UI.EXE C:\\a.jsi C:\\b.jsi", 1, 0, ""},
        {"JOV_UI.EXE C:\\a.jsi /quiet", 1, 0, ""},
        {"JOV_UI.EXE /silent C:\\a.jsi", 1, 0, ""},
        {"JOV_UI.EXE /quiet /quiet C:\\a.jsi", 1, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        UninstallArguments args;
        EXPECT_EQ(c.result, parseUninstallArguments(c.line, &args));
        EXPECT_EQ(c.quiet, args.quiet);
        EXPECT_STREQ(c.log, args.logPath);
    }
}

// /LOG= names the account of the run, after /quiet and before the install log.
TEST(CommandLine, TakesTheAccountFileBeforeTheLog) {
    struct Case {
        const char* line;
        int result;
        const char* account;
        const char* log;
    } cases[] = {
        {"JOV_UI.EXE /quiet /LOG=C:\\run.txt C:\\c.jsi", 0, "C:\\run.txt", "C:\\c.jsi"},
        {"JOV_UI.EXE \"/log=C:\\my runs\\one.txt\" \"C:\\a b\\c.jsi\"", 0, "C:\\my runs\\one.txt", "C:\\a b\\c.jsi"},
        {"JOV_UI.EXE /LOG= C:\\c.jsi", 1, "", ""},
        {"JOV_UI.EXE /LOG=C:\\run.txt", 1, "", ""},
        {"JOV_UI.EXE /LOG=C:\\run.txt /quiet C:\\c.jsi", 1, "", ""},
        {"JOV_UI.EXE /LOG=C:\\a.txt /LOG=C:\\b.txt C:\\c.jsi", 1, "", ""},
        {"JOV_UI.EXE C:\\c.jsi /LOG=C:\\run.txt", 1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        UninstallArguments args;
        EXPECT_EQ(c.result, parseUninstallArguments(c.line, &args));
        EXPECT_STREQ(c.account, args.accountPath);
        EXPECT_STREQ(c.log, args.logPath);
    }
}

TEST(CommandLine, RefusesALogPathLongerThanItsBuffer) {
    std::string line = "JOV_UI.EXE \"C:\\" + std::string(ARGUMENT_CAPACITY, 'a') + "\"";
    UninstallArguments args;
    EXPECT_EQ(1, parseUninstallArguments(line.c_str(), &args));
    std::string fits = "JOV_UI.EXE \"C:\\" + std::string(ARGUMENT_CAPACITY - 4, 'a') + "\"";
    EXPECT_EQ(0, parseUninstallArguments(fits.c_str(), &args));
    EXPECT_EQ(ARGUMENT_CAPACITY - 1, strlen(args.logPath));
}


// The uninstall entry that vouches for a log is the one whose command names that very
// path; a path that merely starts or ends alike, or a second argument, is another command.
TEST(LogTrust, AnUninstallStringNamesOnlyItsOwnLog) {
    const char* const log = "C:\\Program Files\\Jov AudioVision\\JovAV.jsi";
    const struct {
        const char* command;
        int names;
    } cases[] = {
        {"\"C:\\windows\\JOV_UI.EXE\" \"C:\\Program Files\\Jov AudioVision\\JovAV.jsi\"", 1},
        {"\"C:\\windows\\JOV_UI.EXE\" /quiet \"c:\\program files\\jov audiovision\\jovav.JSI\"", 1},
        {"\"C:\\windows\\JOV_UI.EXE\" \"C:\\Program Files\\Jov AudioVision\\JovAV.jsi.old\"", 0},
        {"\"C:\\windows\\JOV_UI.EXE\" \"D:\\C:\\Program Files\\Jov AudioVision\\JovAV.jsi\"", 0},
        {"\"C:\\windows\\JOV_UI.EXE\" \"C:\\Program Files\\Jov AudioVision\\JovAV.jsi\" more", 0},
        {"\"C:\\Program Files\\Jov AudioVision\\JovAV.jsi\"", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(c.names, commandNamesLog(c.command, log));
    }
}

// The entry the uninstaller looks at is the one the log records as a key of its own
// directly below the Uninstall key; deeper or other keys, and other records, name none.
TEST(LogTrust, TheLogNamesItsUninstallEntryByItsFirstKeyRecordBelowTheUninstallKey) {
    const std::string base = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    const struct {
        std::vector<FixtureRecord> records;
        const char* name;
    } cases[] = {
        {{{"CK", "HKLM\\Software\\Jov", "c"}, {"CK", base + "\\Jov AudioVision 2", "c"}}, "Jov AudioVision 2"},
        {{{"CK", "hklm\\software\\microsoft\\windows\\currentversion\\uninstall\\Jov", "e"}}, "Jov"},
        {{{"CK", base + "\\First", "c"}, {"CK", base + "\\Second", "c"}}, "First"},
        {{{"CK", base, "e"}, {"CK", base + "\\Jov\\Below", "c"}, {"WV", base + "\\Jov\\DisplayName", "c"}}, ""},
        {{{"CK", base + "X\\Jov", "c"}, {"CK", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Jov", "c"}},
         ""},
        {{{"CK", base + "\\", "c"}}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogRecords log = parsedLog(c.records);
        EXPECT_STREQ(c.name, recordedEntryName(log));
        freeLogRecords(&log);
    }
}

}  // namespace
