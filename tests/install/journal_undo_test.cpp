// Undoing a killed run's journal: the uninstaller in the Windows folder is every
// product's, so what that run placed or replaced there stays while an Uninstall entry
// runs it.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include "engine_support.h"
#include "install/journal_records.h"
#include "install/journal_undo.h"

namespace {

// Ends in a backslash, so a product's key name can be appended directly.
const std::string ENTRIES = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Builds one record with the engine's own formatter, so the test need not spell out the journal's
// line format. A record with a single path passes "" as its second.
std::string journalLine(char kind, const std::string& first, const std::string& second = "") {
    char line[JOURNAL_LINE_CAPACITY];
    EXPECT_EQ(0, formatJournalLine(line, kind, first.c_str(), second.c_str(), nullptr));
    return line;
}

TEST(KilledRunUndo, TheUninstallerStaysWhileAnEntryRunsIt) {
    const std::string folder = scratchFolder("uninstaller_undo");
    const std::string uninstaller = folder + "JOV_UI.EXE", aside = uninstaller + ".~k0";
    const std::string journal = folder + "JovSetup Killed.jsj", other = ENTRIES + "JovTest Other Product";
    enum Placed { NEW, REPLACED };
    const struct {
        const char* what;
        Placed placed;
        std::string command;  // the other product's UninstallString; "" for no entry
        std::string after;    // the uninstaller's content afterwards; "" when gone
    } cases[] = {
        {"a new one nobody runs goes", NEW, "", ""},
        {"a new one another product runs stays", NEW, "\"" + uninstaller + "\" \"C:\\Other\\x.jsi\"", "ours"},
        {"an entry's command in another case still runs it", NEW, "\"" + folder + "jov_ui.exe\" /quiet \"C:\\x.jsi\"", "ours"},
        {"an entry of another uninstaller does not count", NEW, "\"" + folder + "Other\\JOV_UI.EXE\" \"C:\\x.jsi\"", ""},
        {"a replaced one nobody runs gets its old content back", REPLACED, "", "old"},
        {"a replaced one another product runs keeps the new", REPLACED, "\"" + uninstaller + "\" \"C:\\x.jsi\"", "ours"},
    };
    // The braces zero every field not set below. The uninstaller lies outside journalFolder, so
    // uninstallerPath is what names it.
    JournalTrust trust{};
    strcpy(trust.journalFolder, (folder + "Product").c_str());
    strcpy(trust.uninstallerPath, uninstaller.c_str());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case's entry has to go first, as a case with an empty command needs no
        // entry at all.
        deleteRegTree(HKEY_LOCAL_MACHINE, other);
        if (!c.command.empty()) setRegValue(HKEY_LOCAL_MACHINE, other, "UninstallString", c.command);
        // "ours" is what the killed run put there and "old" what it replaced, so the content read
        // afterwards tells which one survived.
        writeFileText(uninstaller, "ours", 0);
        std::string text;
        if (c.placed == NEW) {
            text = journalLine('F', uninstaller);
        } else {
            writeFileText(aside, "old", 0);
            text = journalLine('A', uninstaller, aside) + journalLine('W', uninstaller);
        }
        writeFileText(journal, text, 0);
        EXPECT_EQ(JournalUndone, undoJournalFile(journal.c_str(), trust, nullptr, nullptr));
        // A missing file counts as "", the table's mark for an uninstaller that is gone.
        EXPECT_EQ(c.after, fileExists(uninstaller) ? readFileText(uninstaller) : "");
        // In a replaced case the aside file goes either way, whether the old content came back or
        // the new one stays.
        EXPECT_FALSE(fileExists(aside));
        EXPECT_FALSE(fileExists(journal));
        DeleteFileA(uninstaller.c_str());
    }
    // The last case leaves an entry that the deletion at the loop's head no longer reaches.
    deleteRegTree(HKEY_LOCAL_MACHINE, other);
}

}  // namespace
