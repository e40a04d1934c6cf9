// What the uninstaller decides to undo from a log: reverse order, the log before its
// folder, the digest and the uninstall entry last, and the rules that keep a log from
// reaching anything but the product.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "log_fixture.h"
#include "common/fixed_text.h"
#include "uninstall/removal_plan.h"
#include "uninstall/what_remains.h"

namespace {

// None of these paths ends in a backslash, because the tests build names by appending "\\...", and
// the exact text matters: expected lines are compared as strings. The variants a test needs, such
// as a trailing backslash or other case, are spelled out in that test.
const std::string I = "C:\\Program Files\\Jov Demo";
const std::string P = "C:\\users\\root\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
const std::string CP = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
const std::string D = "C:\\users\\root\\Desktop";
const std::string CD = "C:\\users\\Public\\Desktop";
// The last level is the product's name. The planner learns that this key is the product's own from
// the context's uninstallKey, so the same path with "2" appended counts as another product's
// entry.
const std::string UK = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Jov Demo";
// The last level repeats the file name of I\JovDemo.exe. An existing App Paths key is planned for
// removal only when the log also installs that program: with a WF record for JovDemo.exe the key
// goes, and without one it yields no step.
const std::string AK = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\JovDemo.exe";
const std::string PK = "HKLM\\Software\\Jov\\Jov Demo\\1.2.3";

// Stands for the computer the uninstaller runs on, with nothing read from the real one. Tests that
// need another situation change one field of the returned copy. A plan points into its context, so
// a caller that keeps the plan must keep the context in a variable for as long.
RemovalContext machine() {
    RemovalContext c;
    copyText(c.logPath, (I + "\\JovDemo.jsi").c_str());
    copyText(c.programsFolders[0], P.c_str());
    copyText(c.programsFolders[1], CP.c_str());
    copyText(c.desktopFolders[0], D.c_str());
    copyText(c.desktopFolders[1], CD.c_str());
    // Lies outside the installation folder, so the rule that spares the running uninstaller stays
    // out of the way of every test that does not move this path.
    copyText(c.selfPath, "C:\\windows\\JOV_UI.EXE");
    copyText(c.uninstallKey, UK.c_str());
    return c;
}

// The plan as lines: "file P", "value KEY|NAME", "left REASON KIND=VALUE", ...
std::vector<std::string> plan(const std::vector<FixtureRecord>& records, const RemovalContext& context = machine()) {
    // Indexed directly by a step's action, so the words must stand in the order of the action
    // values. A new action needs its word here, or the lookup reads past the end.
    static const char* const actions[] = {"file", "link", "folder", "value", "key", "log"};
    // Indexed by the reason of a left-alone record, with the same need to match the order of the
    // values. No expectation in these tests uses the last two words.
    static const char* const reasons[] = {"outside", "not-link", "key-not-created", "bad-path", "unknown", "self",
                                          "through-link", "elsewhere"};
    LogRecords log = parsedLog(records);
    RemovalPlan removal;
    EXPECT_EQ(0, planRemoval(log, context, &removal));
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < removal.stepCount; i++) {
        const RemovalStep& s = removal.steps[i];
        // The path is taken by its length, since it can be just the front part of a record's
        // value. A WV record for UK\DisplayName becomes a step with the path UK and the value name
        // DisplayName, printed as "value UK|DisplayName". A key's default value has an empty name,
        // so its line ends in the bar.
        std::string line = std::string(actions[s.action]) + " " + std::string(s.path, s.pathLength);
        if (s.action == RemoveValue) line += std::string("|") + s.valueName;
        lines.push_back(line);
    }
    // These lines follow all the steps, whatever the place of their records in the log. That is
    // why a case can expect "key HC" ahead of a "left" line whose record came later than the
    // key's.
    for (uint32_t i = 0; i < removal.leftAloneCount; i++) {
        const LeftAloneRecord& l = removal.leftAlone[i];
        lines.push_back(std::string("left ") + reasons[l.reason] + " " + l.record->kind + "=" + l.record->value);
    }
    // Everything needed has been copied into strings by now. The plan goes before the log because
    // its left-alone entries point at the log's records.
    freeRemovalPlan(&removal);
    freeLogRecords(&log);
    return lines;
}

// Expected wherever the context is the one from machine(): the log step comes from the context's
// logPath, not from a record.
const std::string logLine = "log " + I + "\\JovDemo.jsi";
const std::string digestLine = "value " + UK + "|InstallLogSHA256";

// The product's registration, undone first whether the log made it or found it; its
// uninstall entry waits for the digest value, the last step.
std::vector<std::string> registrationRemoval() {
    // This is the reverse of the order in which the install logs record PK, AK with its two
    // values, and UK with its two values. The key UK would come after DisplayName, but it is held
    // back, so each test adds it after the digest line.
    return {
        "value " + UK + "|UninstallString",
        "value " + UK + "|DisplayName",
        "value " + AK + "|path",
        "value " + AK + "|",
        "key " + AK,
        "key " + PK,
    };
}

TEST(RemovalPlan, FirstInstallIsUndoneInReverseWithTheLogBeforeItsFolder) {
    // The existing desktop folder D gives no line at all, neither a step nor a "left" entry, while
    // the shortcut inside it is removed.
    std::vector<FixtureRecord> log = {
        {"CD", I, "c"},
        {"WF", I + "\\JovDemo.exe", "c"},
        {"CD", I + "\\Templates", "c"},
        {"WF", I + "\\Templates\\a.jtm", "c"},
        {"CD", P + "\\Jov Demo", "c"},
        {"WL", P + "\\Jov Demo\\Jov Demo.lnk", "f"},
        {"CD", D, "e"},
        {"WL", D + "\\Jov Playlist Templates.lnk", "f"},
        {"CK", "HKLM\\Software\\Jov", "c"},
        {"CK", "HKLM\\Software\\Jov\\Jov Demo", "c"},
        {"CK", PK, "c"},
        {"CK", AK, "c"},
        {"WU", AK, "c"},
        {"WV", AK + "\\path", "c"},
        {"CK", UK, "c"},
        {"WV", UK + "\\DisplayName", "c"},
        {"WV", UK + "\\UninstallString", "c"},
    };
    std::vector<std::string> expected = registrationRemoval();
    // These two keys are planned because the log says it created them. They follow PK, which
    // registrationRemoval() ends with, as a key has to go after the keys inside it.
    expected.insert(expected.end(), {"key HKLM\\Software\\Jov\\Jov Demo", "key HKLM\\Software\\Jov"});
    expected.insert(expected.end(), {
        "link " + D + "\\Jov Playlist Templates.lnk",
        "link " + P + "\\Jov Demo\\Jov Demo.lnk",
        "folder " + P + "\\Jov Demo",
        "file " + I + "\\Templates\\a.jtm",
        "folder " + I + "\\Templates",
        "file " + I + "\\JovDemo.exe",
        logLine,
        "folder " + I,
        digestLine,
        "key " + UK,
    });
    EXPECT_EQ(expected, plan(log));
}

// A second install over the first logs everything as existing or replaced; the
// product's own keys, folders and group are still its own.
TEST(RemovalPlan, SecondInstallOverTheFirstStillRemovesTheProduct) {
    // Compared with the first install, the keys above PK are not recorded, so they stay. The group
    // P\Jov Demo is marked as existing but still goes, because the log puts a shortcut of ours in
    // it; the cases further down show such a folder without a shortcut being kept.
    std::vector<FixtureRecord> log = {
        {"CD", I + "\\", "e"},
        {"WF", I + "\\JovDemo.exe", "r"},
        {"FNF", I + "\\readme.txt", nullptr},
        {"CD", I + "\\Templates\\", "e"},
        {"WF", I + "\\Templates\\a.jtm", "o"},
        {"CD", P + "\\Jov Demo", "e"},
        {"WL", P + "\\Jov Demo\\Jov Demo.lnk", "f"},
        {"CD", D, "e"},
        {"WL", D + "\\Jov Playlist Templates.lnk", "f"},
        {"CK", PK, "e"},
        {"CK", AK, "e"},
        {"WU", AK, "o"},
        {"WV", AK + "\\path", "o"},
        {"CK", UK, "e"},
        {"WV", UK + "\\DisplayName", "o"},
        {"WV", UK + "\\UninstallString", "o"},
    };
    std::vector<std::string> expected = registrationRemoval();
    // Folder steps keep the spelling of their records, so the trailing backslashes reappear here.
    // The FNF record for readme.txt marks a file that was kept and gives no line.
    expected.insert(expected.end(), {
        "link " + D + "\\Jov Playlist Templates.lnk",
        "link " + P + "\\Jov Demo\\Jov Demo.lnk",
        "folder " + P + "\\Jov Demo",
        "file " + I + "\\Templates\\a.jtm",
        "folder " + I + "\\Templates\\",
        "file " + I + "\\JovDemo.exe",
        logLine,
        "folder " + I + "\\",
        digestLine,
        "key " + UK,
    });
    EXPECT_EQ(expected, plan(log));
}

// One record at a time (after the installation folder, with what it needs before it):
// what is planned, what is kept silently by rule, and what is left alone and reported.
TEST(RemovalPlan, TrustRulesDecideEachRecord) {
    // A key outside the product's registration, so no special rule helps it: it is removed only if
    // the log created it, and a value in it only if the log created both the value and a key at or
    // above it.
    const std::string HC = "HKCU\\Software\\JovTest";
    // Names are matched by whole levels, not by leading characters. "C:\Program Files\Jov Demo
    // Evil\a.txt" begins with the text of I, yet it is outside, and HC2\v does not count as lying
    // in the created key HC. Malformed paths are refused for their form: I\..\x.txt is reported as
    // bad-path rather than as outside.
    struct Case {
        const char* what;
        // Placed after a CD record for I, which the loop below adds, so a case holds only what its
        // rule needs.
        std::vector<FixtureRecord> records;
        // The folder and digest steps are left out as well. An empty list means that the records
        // are passed over silently, which differs from being reported in a "left" line.
        std::vector<std::string> expected;  // without the final log step
    } cases[] = {
        {"file below the installation folder, any case", {{"WF", "c:\\program files\\JOV DEMO\\a.txt", "u"}},
         {"file c:\\program files\\JOV DEMO\\a.txt"}},
        {"file in a folder that only starts like it", {{"WF", I + " Evil\\a.txt", "c"}},
         {"left outside WF=" + I + " Evil\\a.txt"}},
        {"file in the Windows folder", {{"WF", "C:\\windows\\system32\\x.dll", "c"}},
         {"left outside WF=C:\\windows\\system32\\x.dll"}},
        {"file reached through ..", {{"WF", I + "\\..\\x.txt", "c"}}, {"left bad-path WF=" + I + "\\..\\x.txt"}},
        {"file reached through '.. '", {{"WF", I + "\\.. \\x.txt", "c"}}, {"left bad-path WF=" + I + "\\.. \\x.txt"}},
        {"file with a forward slash", {{"WF", I + "/../x.txt", "c"}}, {"left bad-path WF=" + I + "/../x.txt"}},
        {"network file", {{"WF", "\\\\server\\share\\x", "c"}}, {"left bad-path WF=\\\\server\\share\\x"}},
        {"stream of the folder", {{"WF", I + "\\a:b", "c"}}, {"left bad-path WF=" + I + "\\a:b"}},
        {"file with an unknown detail", {{"WF", I + "\\a", "z"}}, {"left unknown WF=" + I + "\\a"}},
        {"copy a restart removes or moves in", {{"WF", I + "\\JovDemo.exe.~k0", "t"}}, {"file " + I + "\\JovDemo.exe.~k0"}},
        {"restart copy outside the folder", {{"WF", "C:\\windows\\JOV_UI.EXE.~k0", "t"}},
         {"left outside WF=C:\\windows\\JOV_UI.EXE.~k0"}},
        {"kept files stay silently", {{"FNF", I + "\\a", nullptr}, {"FEF", I + "\\b", nullptr}}, {}},
        {"the log named as a file", {{"WF", I + "\\JovDemo.jsi", "c"}}, {}},
        {"unknown kind", {{"RUN", "C:\\x.exe", nullptr}}, {"left unknown RUN=C:\\x.exe"}},
        {"file on the desktop", {{"WF", D + "\\notes.txt", "c"}}, {"left not-link WF=" + D + "\\notes.txt"}},
        {"file in a desktop folder", {{"WF", D + "\\Work\\thesis.docx", "c"}},
         {"left not-link WF=" + D + "\\Work\\thesis.docx"}},
        {"program in the Startup folder", {{"WF", P + "\\Startup\\run.exe", "c"}},
         {"left not-link WF=" + P + "\\Startup\\run.exe"}},
        {"shortcut file written by a copy stage", {{"WF", P + "\\Startup\\run.lnk", "c"}},
         {"file " + P + "\\Startup\\run.lnk"}},
        {"shortcut on the all-users desktop", {{"WL", CD + "\\x.lnk", "f"}}, {"link " + CD + "\\x.lnk"}},
        {"shortcut in the installation folder", {{"WL", I + "\\x.lnk", "f"}}, {"link " + I + "\\x.lnk"}},
        {"shortcut record for a program in the installation folder", {{"WL", I + "\\x.exe", "f"}},
         {"left not-link WL=" + I + "\\x.exe"}},
        {"shortcut that is no .lnk", {{"WL", D + "\\x.exe", "f"}}, {"left not-link WL=" + D + "\\x.exe"}},
        {"shortcut outside", {{"WL", "C:\\x.lnk", "f"}}, {"left outside WL=C:\\x.lnk"}},
        {"the desktop itself", {{"CD", D, "c"}}, {"left outside CD=" + D}},
        {"created folder outside", {{"CD", "C:\\Jov", "c"}}, {"left outside CD=C:\\Jov"}},
        {"existing folder outside", {{"CD", "C:\\Program Files", "e"}}, {}},
        {"existing Start-menu folder without our shortcut", {{"CD", CP + "\\Jov", "e"}}, {}},
        {"created Start-menu folder", {{"CD", CP + "\\Jov", "c"}}, {"folder " + CP + "\\Jov"}},
        {"existing desktop folder", {{"CD", D + "\\Work", "e"}}, {}},
        {"created desktop folder", {{"CD", D + "\\Work", "c"}}, {"folder " + D + "\\Work"}},
        {"created key", {{"CK", HC, "c"}}, {"key " + HC}},
        {"existing key", {{"CK", HC, "e"}}, {}},
        {"existing key of another product", {{"CK", "HKLM\\Software\\Other\\Jov Demo\\1.2.3\\Sub", "e"}}, {}},
        {"key with no known root", {{"CK", "HKXX\\Software", "c"}}, {"left bad-path CK=HKXX\\Software"}},
        {"key with an empty level", {{"CK", "HKCU\\Software\\\\x", "c"}}, {"left bad-path CK=HKCU\\Software\\\\x"}},
        {"value in a created key", {{"CK", HC, "c"}, {"WV", HC + "\\Sub\\v", "c"}},
         {"value " + HC + "\\Sub|v", "key " + HC}},
        {"value in a key the install did not create", {{"CK", HC, "e"}, {"WV", HC + "\\v", "c"}},
         {"left key-not-created WV=" + HC + "\\v"}},
        // A file type's value added to a class or extension that was there goes alone;
        // one it found there stays.
        {"value added to an existing class", {{"CK", "HKCR\\txtfile", "e"}, {"WU", "HKCR\\txtfile", "c"}},
         {"value HKCR\\txtfile|"}},
        {"value replaced in an existing class", {{"CK", "HKCR\\txtfile", "e"}, {"WU", "HKCR\\txtfile", "o"}}, {}},
        {"value in a key that only starts like a created one", {{"CK", HC, "c"}, {"WV", HC + "2\\v", "c"}},
         {"key " + HC, "left key-not-created WV=" + HC + "2\\v"}},
        {"default value in a created key", {{"CK", HC, "c"}, {"WU", HC, "c"}}, {"value " + HC + "|", "key " + HC}},
        {"replaced value outside the registration", {{"CK", HC, "c"}, {"WV", HC + "\\v", "o"}}, {"key " + HC}},
        {"kept values stay silently", {{"FEV", UK + "\\v", nullptr}, {"FEU", UK, nullptr}}, {}},
        {"App Paths of a program next to the log", {{"WF", I + "\\JovDemo.exe", "r"}, {"CK", AK, "e"}, {"WU", AK, "o"}},
         {"value " + AK + "|", "key " + AK, "file " + I + "\\JovDemo.exe"}},
        {"App Paths of a program the log does not install",
         {{"CK", "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\JovDemo.exe", "e"}}, {}},
        {"App Paths of another installed program",
         {{"WF", I + "\\notepad.exe", "c"}, {"CK", "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\notepad.exe", "e"}},
         {"file " + I + "\\notepad.exe"}},
        {"uninstall key of another product", {{"CK", UK + "2", "e"}, {"WV", UK + "2\\DisplayName", "o"}}, {}},
        {"uninstall key of this product named by the log", {{"CK", UK, "e"}, {"WV", UK + "\\DisplayName", "o"}},
         {"value " + UK + "|DisplayName", "key " + UK}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<FixtureRecord> records = {{"CD", I, "e"}};
        records.insert(records.end(), c.records.begin(), c.records.end());
        std::vector<std::string> got = plan(records);
        // The steps every such plan ends with.
        for (const std::string& always : {logLine, "folder " + I, digestLine}) {
            auto at = std::find(got.begin(), got.end(), always);
            ASSERT_NE(got.end(), at) << always;
            got.erase(at);
        }
        EXPECT_EQ(c.expected, got);
    }
}

// A folder or key named twice is removed once, where its first record says: only
// then is everything inside it gone.
TEST(RemovalPlan, FolderNamedTwiceIsRemovedAtItsFirstRecord) {
    // The second record for the folder differs by its trailing backslash and its detail, but still
    // means the same folder. Undoing it in its own place, right after the file c, would come while
    // a and Sub are still inside.
    std::vector<FixtureRecord> log = {
        {"CD", I, "c"},
        {"WF", I + "\\a", "c"},
        {"CD", I + "\\Sub", "c"},
        {"WF", I + "\\Sub\\b", "c"},
        {"CD", I + "\\", "e"},
        {"WF", I + "\\c", "c"},
    };
    // Read backwards, the log gives c, nothing for the repeated folder, Sub\b, Sub and a. The
    // folder then goes under its first spelling, without the backslash, with the log just ahead of
    // it.
    std::vector<std::string> expected = {
        "file " + I + "\\c", "file " + I + "\\Sub\\b", "folder " + I + "\\Sub", "file " + I + "\\a", logLine,
        "folder " + I, digestLine,
    };
    EXPECT_EQ(expected, plan(log));
}

// Files go only where the first folder of the log says the product lies, wherever the
// log itself was written; without such a folder no file is the product's.
TEST(RemovalPlan, FilesLieOnlyBelowTheFirstFolderTheLogRecords) {
    RemovalContext inSubfolder = machine();
    copyText(inSubfolder.logPath, (I + "\\bin\\JovDemo.jsi").c_str());
    EXPECT_EQ((std::vector<std::string>{"file " + I + "\\Data\\a", "file " + I + "\\bin\\JovDemo.exe",
                                        "log " + I + "\\bin\\JovDemo.jsi", "folder " + I, digestLine}),
              plan({{"CD", I, "c"}, {"WF", I + "\\bin\\JovDemo.exe", "c"}, {"WF", I + "\\Data\\a", "c"}},
                   inSubfolder));

    // The log's own folder is no more than any other, and a later folder does not count.
    EXPECT_EQ((std::vector<std::string>{"file " + I + "\\Sub\\b", "folder " + I + "\\Sub", logLine, digestLine,
                                        "left outside WF=" + I + "\\a"}),
              plan({{"CD", I + "\\Sub", "c"}, {"WF", I + "\\Sub\\b", "c"}, {"WF", I + "\\a", "c"},
                    {"CD", I, "e"}}));

    // None of these gives a usable product folder: a whole drive and a network share are refused,
    // and for an empty entry no CD record is written. The file stays outside although the log
    // itself lies in I, which shows that the log's location is no substitute.
    for (const char* first : {"", "C:\\", "\\\\server\\share"}) {
        SCOPED_TRACE(first);
        std::vector<FixtureRecord> records;
        if (first[0]) records.push_back({"CD", first, "e"});
        records.push_back({"WF", I + "\\a", "c"});
        std::vector<std::string> got = plan(records);
        // Just the file's own two possible lines are looked up, so what the plan says about the
        // first folder does not matter here.
        EXPECT_NE(got.end(), std::find(got.begin(), got.end(), "left outside WF=" + I + "\\a"));
        EXPECT_EQ(got.end(), std::find(got.begin(), got.end(), "file " + I + "\\a"));
    }
}

TEST(RemovalPlan, TheUninstallerIsNeverRemoved) {
    RemovalContext context = machine();
    // The record spells the name in lower case, so the comparison has to ignore case. The folder
    // still gets its step, although the program in it stays and is reported as "self".
    copyText(context.selfPath, (I + "\\JOV_UI.EXE").c_str());
    EXPECT_EQ((std::vector<std::string>{logLine, "folder " + I, digestLine, "left self WF=" + I + "\\jov_ui.exe"}),
              plan({{"CD", I, "c"}, {"WF", I + "\\jov_ui.exe", "c"}}, context));
}

// Without an uninstall entry (as in a plan made for a log alone) there is no digest step.
TEST(RemovalPlan, TheUninstallEntryAndTheKeysAboveItFollowTheDigest) {
    // The key above the uninstall entry, recorded as created. It cannot go while UK is inside it,
    // so holding UK back until after the digest holds this key back too, while PK keeps its normal
    // place.
    const std::string base = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    std::vector<FixtureRecord> log = {
        {"CD", I, "c"},     {"CK", base, "c"}, {"CK", UK, "c"}, {"WV", UK + "\\DisplayName", "c"},
        {"CK", PK, "c"},
    };
    EXPECT_EQ((std::vector<std::string>{"key " + PK, "value " + UK + "|DisplayName", logLine, "folder " + I,
                                        digestLine, "key " + UK, "key " + base}),
              plan(log));
    RemovalContext alone = machine();
    // An empty key means there is no uninstall entry. UK is then an ordinary created key, undone
    // in plain reverse order before the log, and nothing follows the folder.
    alone.uninstallKey[0] = '\0';
    EXPECT_EQ((std::vector<std::string>{"key " + PK, "value " + UK + "|DisplayName", "key " + UK, "key " + base,
                                        logLine, "folder " + I}),
              plan(log, alone));
}


// The largest log the uninstaller reads, all of one kind of record, each a case that
// once made planning quadratic. The test's time limit is what bounds it.
TEST(RemovalPlan, SixteenMegabyteLogsOfEachKindArePlanned) {
    // Recorded as created at the start of each log, so that the values numbered below it may be
    // removed.
    const std::string K = "HKCU\\Software\\JovTest";
    const struct {
        const char* kind;
        const char* detail;
        std::string prefix;  // the value is prefix + a running number
        // When false, the records are repeats, kept items or things left alone. The WL names, for
        // example, do not end in .lnk, so they are reported instead of becoming steps.
        bool planned;        // each record becomes a step
    } kinds[] = {
        {"CD", "c", I + "\\f", true},       {"CD", "e", I + "\\f", true},
        {"CD", "c", I, false},                // the same folder again and again
        {"CD", "e", CP + "\\Jov", false},   // existing groups without shortcuts
        {"WF", "c", I + "\\f", true},       {"WL", "f", P + "\\Jov\\s", false},
        {"FNF", nullptr, I + "\\f", false}, {"CK", "c", K + "\\k", true},
        {"CK", "e", UK + "\\k", false},      {"WV", "c", K + "\\v", true},
        {"WU", "o", AK, false},               {"WF", "c", D + "\\f", false},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(std::string(k.kind) + " " + k.prefix);
        std::string text = logText({{"CD", I, "e"}, {"CK", K, "c"}});
        std::string record;
        for (uint32_t i = 0;; i++) {
            record = std::string(k.kind) + "=\"" + k.prefix + (k.planned || k.prefix != I ? std::to_string(i) : "") +
                     "\"" + (k.detail ? std::string(",\"") + k.detail + "\"" : "") + "\r\n";
            // Stops before the record that would pass the limit, so the log is as large as whole
            // records allow and is still accepted by the parser.
            if (text.size() + record.size() > LOG_FILE_LIMIT) break;
            text += record;
        }
        LogRecords log;
        ASSERT_EQ(LogReadOk, parseLogText(text.data(), text.size(), &log, nullptr));
        RemovalPlan removal;
        ASSERT_EQ(0, planRemoval(log, machine(), &removal));
        if (k.planned) EXPECT_GT(removal.stepCount, log.count - LOG_HEADER_RECORDS - 2);
        else EXPECT_LT(removal.stepCount, 8u);
        freeRemovalPlan(&removal);
        freeLogRecords(&log);
    }
}

// What stays after a run is written back as a log of its own: the header, then exactly
// the records whose steps left something, in the order they had; the steps the
// uninstaller adds itself (the log, the digest) name no record.
TEST(WhatRemains, TheLogOfWhatStaysHoldsTheRecordsOfTheStepsThatLeftSomething) {
    // Readme.txt has a step that will succeed, while Newer.txt and outside.dll never get one. Both
    // ways of dropping out of the remaining log are covered.
    const std::vector<FixtureRecord> records = {
        {"CD", I, "c"},
        {"WF", I + "\\JovDemo.exe", "c"},
        {"WF", I + "\\Readme.txt", "c"},
        {"FNF", I + "\\Newer.txt", nullptr},
        {"CK", UK, "c"},
        {"WV", UK + "\\DisplayName", "c"},
        {"WF", "C:\\windows\\outside.dll", "c"},
    };
    LogRecords log = parsedLog(records);
    const RemovalContext context = machine();  // the plan points into it
    RemovalPlan removal;
    ASSERT_EQ(0, planRemoval(log, context, &removal));
    // One flag for each step, in the plan's order, true where the step left something behind.
    bool* flags = new bool[removal.stepCount ? removal.stepCount : 1]();
    for (uint32_t i = 0; i < removal.stepCount; i++) {
        const RemovalStep& step = removal.steps[i];
        const LogRecord* r = stepRecord(log, step);
        char path[PLAN_PATH_CAPACITY];
        stepPath(step, path);
        // The value name is looked at only for value steps. It alone tells the digest step apart
        // from the DisplayName step, as both have the path UK.
        if (step.action == RemoveLog || (step.action == RemoveValue && !strcmp(step.valueName, LOG_DIGEST_VALUE))) {
            EXPECT_EQ(nullptr, r) << path;
            // Set on purpose: a flagged step without a record must add nothing to the text, and
            // the comparison below would show it if it did.
            flags[i] = true;  // kept, and no record to carry
        } else {
            ASSERT_NE(nullptr, r) << path;
            // The step's path is the start of its record's value. For DisplayName the path is UK
            // and the record goes on with the value's name, so only pathLength characters are
            // compared.
            EXPECT_EQ(0, strncmp(r->value, step.path, step.pathLength)) << path;
            // The program in use, its folder, and the entry with its value.
            flags[i] = std::string(path) == I + "\\JovDemo.exe" || std::string(path) == I || std::string(path) == UK;
        }
    }
    InstallLog remaining;
    ASSERT_EQ(0, remainingLogText(log, removal, flags, &remaining));
    std::string text(remaining.text, remaining.length);
    // The steps run in reverse, with DisplayName first, but the text follows the log and begins
    // with the folder I. The records keep their details too, so the result can be compared with a
    // log built from the same records.
    EXPECT_EQ(logText({{"CD", I, "c"}, {"WF", I + "\\JovDemo.exe", "c"}, {"CK", UK, "c"}, {"WV", UK + "\\DisplayName", "c"}}),
              text);
    // Releases the first text before the same variable is filled again.
    discardInstallLog(&remaining);

    // Nothing stays: the header alone.
    for (uint32_t i = 0; i < removal.stepCount; i++) flags[i] = false;
    ASSERT_EQ(0, remainingLogText(log, removal, flags, &remaining));
    EXPECT_EQ(logText({}), std::string(remaining.text, remaining.length));
    discardInstallLog(&remaining);
    delete[] flags;
    freeRemovalPlan(&removal);
    freeLogRecords(&log);
}

}  // namespace
