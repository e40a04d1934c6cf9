/*
 * Registers the product's file types, verbs and audio commands in the real HKEY_CLASSES_ROOT and
 * reads the results back. The fixture clears the keys listed in TOUCHED_KEYS before and after each
 * test, and saves and restores the default values of ".wav" and ".mp3", which belong to the
 * machine. Tests prepare foreign or older entries with setDefault, call the engine's writers and
 * compare through expectValues. Much of what is checked is restraint: which existing classes,
 * verbs and extensions the writers must leave as they are.
 */
#include <gtest/gtest.h>
#include "engine_support.h"
#include "shelltypes/file_types.h"

namespace {

// These are deleted with everything below them, so only keys that belong to the product or to
// these tests may be listed. Of "Directory" just the one verb is named, since the rest is the
// system's. A test that uses another class has to add it here, or its entries survive into the
// next run.
const char* const TOUCHED_KEYS[] = {".jov", "JovMedia", ".jtm", "Jov_JTM", ".jml", "Jov_JML", ".jil", "Jov_JIL",
                                    ".jfl", "Jov_JFL", ".jsh", "Jov_JSH", "JovMediaShellEx",
                                    "Directory\\shell\\JovMedia.Surf", "JovTestPlayer.mp3", ".jovtext",
                                    "JovTestText", "AcmeTest.Text"};

// HKCR keys this test changes; ".wav" and ".mp3" are put back as they were.
struct FileTypes : ::testing::Test {
    // The default values found before the test; exists is false where the extension had none, and
    // restore then removes the value again.
    RegValue wav, mp3;
    void SetUp() override {
        resetEngine(scratchFolder("filetypes"));
        // Fixed texts instead of the scratch folder, so the expected commands can be written out
        // as constants. The space in the path also shows that the commands are quoted.
        strcpy(setup.installFolder, "C:\\Program Files\\Jov\\");
        strcpy(setup.mainProgramPath, "C:\\Program Files\\Jov\\JovMain.exe");
        strcpy(setup.productName, "Jov Test Product");
        for (const char* key : TOUCHED_KEYS) deleteRegTree(HKEY_CLASSES_ROOT, key);
        wav = readRegValue(HKEY_CLASSES_ROOT, ".wav", nullptr);
        mp3 = readRegValue(HKEY_CLASSES_ROOT, ".mp3", nullptr);
    }
    // Puts back only the default value. If the key cannot be opened or created, it gives up
    // quietly, as nothing more can be done in a cleanup.
    static void restore(const char* extension, const RegValue& value) {
        HKEY key;
        if (RegCreateKeyExA(HKEY_CLASSES_ROOT, extension, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr)) return;
        // The size is one more than the text's length, because a registry string is stored with
        // its terminating zero.
        if (value.exists)
            RegSetValueExA(key, nullptr, 0, value.type, reinterpret_cast<const BYTE*>(value.data.c_str()),
                           static_cast<DWORD>(value.data.size() + 1));
        else
            RegDeleteValueA(key, nullptr);
        RegCloseKey(key);
    }
    // The test framework calls this even after a failed ASSERT in the test body, so the machine's
    // own two extensions are put back in that case too.
    void TearDown() override {
        restore(".wav", wav);
        restore(".mp3", mp3);
        for (const char* key : TOUCHED_KEYS) deleteRegTree(HKEY_CLASSES_ROOT, key);
    }
    // Writes a default value past the engine, so nothing of it enters the log. RegCreateKeyExA
    // also makes the missing levels in between, which lets a test name a deep "command" key at
    // once. A failed ASSERT leaves only this helper, not the test that called it.
    static void setDefault(const std::string& key, const char* value) {
        HKEY k;
        ASSERT_EQ(0, RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr));
        RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), static_cast<DWORD>(strlen(value) + 1));
        RegCloseKey(k);
    }
};

// Holds bare pointers: a text built at run time must live in a named string until expectValues has
// read it.
struct Expected {
    const char* key;
    const char* name;  // null: default value
    const char* data;
};

// Uses EXPECT throughout, so one run reports every value that differs, each with its key.
void expectValues(const std::vector<Expected>& values) {
    for (const Expected& e : values) {
        RegValue v = readRegValue(HKEY_CLASSES_ROOT, e.key, e.name);
        EXPECT_TRUE(v.exists) << e.key;
        EXPECT_EQ(static_cast<DWORD>(REG_SZ), v.type) << e.key;
        EXPECT_EQ(e.data, v.data) << e.key << " " << (e.name ? e.name : "(default)");
    }
}

// The quotes around %1 keep a file path with spaces together as one argument.
const char MAIN_OPEN[] = "\"C:\\Program Files\\Jov\\JovMain.exe\" \"%1\"";
const char NOTEPAD[] = "notepad.exe \"%1\"";

// Registers with switch 1, then again with switch 0 over a changed name, to show that the second
// call leaves a registered type alone.
TEST_F(FileTypes, AlbumTypeWithVerbsNewMenuAndFolderVerb) {
    ASSERT_EQ(0, registerAlbumType(1));
    expectValues({
        {".jov", nullptr, "JovMedia"},
        {"JovMedia", nullptr, "Jov Media File"},
        {"JovMedia\\shell", nullptr, "Play"},
        {"JovMedia\\shell\\open\\command", nullptr, "\"C:\\Program Files\\Jov\\JovPlay.exe\" \"%1\""},
        {"JovMedia\\shell\\Play\\command", nullptr, "\"C:\\Program Files\\Jov\\JovPlay.exe\" \"%1\" /play"},
        {"JovMedia\\shell\\Surf\\command", nullptr, "\"C:\\Program Files\\Jov\\JovPlay.exe\" \"%1\" /play /surf"},
        {"JovMedia\\shell\\Edit\\command", nullptr, "\"C:\\Program Files\\Jov\\JovStud.exe\" \"%1\""},
        {"Directory\\shell\\JovMedia.Surf", nullptr, "&Surf Jov Media"},
        {"Directory\\shell\\JovMedia.Surf\\command", nullptr, "\"C:\\Program Files\\Jov\\JovPlay.exe\" \"%1\" /play /surf"},
    });
    // Explorer offers a new empty file for a type whose ShellNew key has a NullFile value. Its
    // presence is what counts, so it is checked for existing and for being empty.
    RegValue nullFile = readRegValue(HKEY_CLASSES_ROOT, ".jov\\ShellNew", "NullFile");
    EXPECT_TRUE(nullFile.exists);
    EXPECT_EQ("", nullFile.data);
    // The album icon is not written here but by registerAlbumPlayVerb, which the next test covers.
    EXPECT_FALSE(regKeyExists(HKEY_CLASSES_ROOT, "JovMedia\\DefaultIcon"));

    // Already registered: switch 0 writes nothing more.
    setDefault("JovMedia", "changed");
    ASSERT_EQ(0, registerAlbumType(0));
    // Had the type been written again, this would read "Jov Media File".
    EXPECT_EQ("changed", readRegValue(HKEY_CLASSES_ROOT, "JovMedia", nullptr).data);
}

TEST_F(FileTypes, DocumentTypesWithIconsAndVerbs) {
    // The six writers share one signature, which is what allows them in a single list.
    // registerAlbumType is not among them, so ".jov" and its icon below come from
    // registerAlbumPlayVerb alone.
    for (auto writer : {registerAlbumPlayVerb, registerTemplateType, registerLibraryType, registerItemListType,
                        registerFileListType, registerScheduleType})
        ASSERT_EQ(0, writer(1));
    const std::string M = "\"C:\\Program Files\\Jov\\JovMain.exe\"";
    // Named variables, because the table below keeps their c_str() pointers until expectValues has
    // run.
    const std::string scheduleOpen = M + " /SCHEDULE=\"%1\"", scheduleOpenWith = M + " /SCHEDULE\"%1\"";
    std::vector<Expected> values = {
        {".jov", nullptr, "JovMedia"},
        {"JovMedia\\DefaultIcon", nullptr, "\"C:\\Program Files\\Jov\\JovMain.exe\",1"},
        {"JovMedia\\shell\\Play with Jov Test Product\\command", nullptr, MAIN_OPEN},
        {".jtm", nullptr, "Jov_JTM"},
        {"Jov_JTM", nullptr, "Jov Playlist Template"},
        {"Jov_JTM\\DefaultIcon", nullptr, "\"C:\\Program Files\\Jov\\JovMain.exe\",3"},
        {"Jov_JTM\\shell\\open\\command", nullptr, MAIN_OPEN},
        {"Jov_JTM\\shell\\Open with Jov Test Product\\command", nullptr, MAIN_OPEN},
        {"Jov_JTM\\shell\\Edit\\command", nullptr, NOTEPAD},
        {".jml", nullptr, "Jov_JML"},
        {"Jov_JML", nullptr, "Jov Media Library"},
        {"Jov_JML\\DefaultIcon", nullptr, "\"C:\\Program Files\\Jov\\JovMain.exe\",2"},
        {"Jov_JML\\shell\\open\\command", nullptr, MAIN_OPEN},
        {"Jov_JML\\shell\\Open with Jov Test Product\\command", nullptr, MAIN_OPEN},
        {".jil", nullptr, "Jov_JIL"},
        {"Jov_JIL", nullptr, "Jov Item List"},
        {"Jov_JIL\\DefaultIcon", nullptr, "\"C:\\Program Files\\Jov\\JovMain.exe\",4"},
        {"Jov_JIL\\shell\\open\\command", nullptr, MAIN_OPEN},
        {".jfl", nullptr, "Jov_JFL"},
        {"Jov_JFL", nullptr, "Jov File List"},
        {"Jov_JFL\\DefaultIcon", nullptr, "\"C:\\Program Files\\Jov\\JovMain.exe\",4"},
        {"Jov_JFL\\shell\\Edit\\command", nullptr, NOTEPAD},
        {".jsh", nullptr, "Jov_JSH"},
        {"Jov_JSH", nullptr, "Jov Scheduling Event Table"},
        {"Jov_JSH\\DefaultIcon", nullptr, "\"C:\\Program Files\\Jov\\JovMain.exe\",5"},
        {"Jov_JSH\\shell\\open\\command", nullptr, scheduleOpen.c_str()},
        {"Jov_JSH\\shell\\Open with Jov Test Product\\command", nullptr, scheduleOpenWith.c_str()},
        {"Jov_JSH\\shell\\Edit\\command", nullptr, NOTEPAD},
    };
    expectValues(values);
    // The Edit verb with notepad belongs to the template, file list and schedule types; the
    // library and item list types must not get one.
    EXPECT_FALSE(regKeyExists(HKEY_CLASSES_ROOT, "Jov_JML\\shell\\Edit"));
    EXPECT_FALSE(regKeyExists(HKEY_CLASSES_ROOT, "Jov_JIL\\shell\\Edit"));
}

TEST_F(FileTypes, RegisteredExtensionIsLeftAloneOnlyWithSwitchZero) {
    // Class names are compared without regard to case, so this extension already counts as
    // registered.
    setDefault(".jtm", "jov_jtm");  // the same class, other case
    ASSERT_EQ(0, registerTemplateType(0));
    // The extension points to a class that does not exist, and switch 0 still writes nothing: what
    // the extension names decides, not whether the class is there.
    EXPECT_FALSE(regKeyExists(HKEY_CLASSES_ROOT, "Jov_JTM"));
    ASSERT_EQ(0, registerTemplateType(1));
    EXPECT_EQ("Jov Playlist Template", readRegValue(HKEY_CLASSES_ROOT, "Jov_JTM", nullptr).data);
}

// Registering a type also clears the verbs that the product's older editions left in its class.
// Each old verb has a "command" key below it, so the whole branch has to go, while a verb that
// names some other program stays.
TEST_F(FileTypes, OlderProductsVerbsAreRemoved) {
    setDefault("Jov_JML\\shell\\Open with JovAV Free\\command", "old");
    setDefault("Jov_JML\\shell\\Open with JovDJ\\command", "old");
    setDefault("JovMedia\\shell\\Play with JovAV Pro\\command", "old");
    setDefault("JovMedia\\shell\\Play with Somebody Else\\command", "kept");
    ASSERT_EQ(0, registerLibraryType(1));
    ASSERT_EQ(0, registerAlbumPlayVerb(1));
    EXPECT_FALSE(regKeyExists(HKEY_CLASSES_ROOT, "Jov_JML\\shell\\Open with JovAV Free"));
    EXPECT_FALSE(regKeyExists(HKEY_CLASSES_ROOT, "Jov_JML\\shell\\Open with JovDJ"));
    EXPECT_FALSE(regKeyExists(HKEY_CLASSES_ROOT, "JovMedia\\shell\\Play with JovAV Pro"));
    EXPECT_TRUE(regKeyExists(HKEY_CLASSES_ROOT, "JovMedia\\shell\\Play with Somebody Else\\command"));
}

// An extension without a class gets JovMediaShellEx, whereas one with a class keeps it and has the
// verbs added there. ".wav" is prepared for the first way and ".mp3" for the second.
TEST_F(FileTypes, AudioVerbsGoToOurClassOrToTheForeignOne) {
    HKEY wavKey;
    ASSERT_EQ(0, RegCreateKeyExA(HKEY_CLASSES_ROOT, ".wav", 0, nullptr, 0, KEY_WRITE, nullptr, &wavKey, nullptr));
    // A null name means the key's default value; without it ".wav" has no class. SetUp has already
    // saved the old one.
    RegDeleteValueA(wavKey, nullptr);
    RegCloseKey(wavKey);
    setDefault(".mp3", "JovTestPlayer.mp3");
    setDefault("JovTestPlayer.mp3\\shell\\Play with JovAV Free\\command", "old");
    ASSERT_EQ(0, registerAudioVerbs());
    const char CONVERT[] = "\"C:\\Program Files\\Jov\\JovStud.exe\" /CONVERT /JOV \"%1\"";
    expectValues({
        {".wav", nullptr, "JovMediaShellEx"},
        {"JovMediaShellEx", nullptr, "Media File"},
        {"JovMediaShellEx\\shell\\Convert to Jov Album File\\command", nullptr, CONVERT},
        {".mp3", nullptr, "JovTestPlayer.mp3"},
        {"JovTestPlayer.mp3\\shell\\Convert to Jov Album File\\command", nullptr, CONVERT},
        {"JovTestPlayer.mp3\\shell\\Play with Jov Test Product\\command", nullptr, MAIN_OPEN},
    });
    // The old edition's verb is removed from the foreign class too, not only from the product's
    // own.
    EXPECT_FALSE(regKeyExists(HKEY_CLASSES_ROOT, "JovTestPlayer.mp3\\shell\\Play with JovAV Free"));
    // The convert verb reaches both classes, but the play verb is expected only in the one of
    // ".mp3".
    EXPECT_FALSE(regKeyExists(HKEY_CLASSES_ROOT, "JovMediaShellEx\\shell\\Play with Jov Test Product"));
}

// A declared type over a class and an extension that are there: what is there stays,
// and only the product's own verb is added, unless the log carries the values as
// created by this product (an earlier install of it).
TEST_F(FileTypes, ADeclaredTypeNeverChangesWhatIsThere) {
    // The product's own verb, whose command differs from the "open" command, so the table shows
    // which of the two was written.
    const char VIEW[] = "\"C:\\Program Files\\Jov\\View.exe\" \"%1\"";
    // In the first case the foreign name, icon and "open" command stay and only "View" is new. In
    // the second the product's class is written in full, while the extension goes on pointing to
    // JovTestText. In the third the same class as in the first is overwritten, because the log
    // says this product created it.
    const struct {
        const char* what;
        const char* className;
        bool createdEarlier;
        std::vector<Expected> expected;
    } cases[] = {
        {"another program's class", "JovTestText", false,
         {{".jovtext", nullptr, "JovTestText"},
          {"JovTestText", nullptr, "Text Document"},
          {"JovTestText\\DefaultIcon", nullptr, "shell32.dll,70"},
          {"JovTestText\\shell\\open\\command", nullptr, NOTEPAD},
          {"JovTestText\\shell\\View\\command", nullptr, VIEW}}},
        {"a class of the product's own beside the extension's", "AcmeTest.Text", false,
         {{".jovtext", nullptr, "JovTestText"},
          {"AcmeTest.Text", nullptr, "Acme Text"},
          {"AcmeTest.Text\\shell\\open\\command", nullptr, MAIN_OPEN},
          {"JovTestText\\shell\\open\\command", nullptr, NOTEPAD}}},
        {"what an earlier install created", "JovTestText", true,
         {{"JovTestText", nullptr, "Acme Text"},
          {"JovTestText\\DefaultIcon", nullptr, "\"C:\\Program Files\\Jov\\JovMain.exe\",0"},
          {"JovTestText\\shell\\open\\command", nullptr, MAIN_OPEN}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs the foreign state afresh, as the first one adds a verb to JovTestText
        // and the third changes its values.
        for (const char* key : TOUCHED_KEYS) deleteRegTree(HKEY_CLASSES_ROOT, key);
        resetEngine(scratchFolder("filetypes"));
        setDefault(".jovtext", "JovTestText");
        setDefault("JovTestText", "Text Document");
        setDefault("JovTestText\\DefaultIcon", "shell32.dll,70");
        setDefault("JovTestText\\shell\\open\\command", NOTEPAD);
        // Adds a WU record with "c" for the name, the icon and the "open" command, as an earlier
        // install would have left them. They must be in the log before the registration below
        // looks for them. The extension gets no such record.
        if (c.createdEarlier)
            for (const char* path : {"HKCR\\JovTestText", "HKCR\\JovTestText\\DefaultIcon", "HKCR\\JovTestText\\shell\\open\\command"})
                addRecord(&setup.installLog, "WU", path, "c");
        std::string classPath = std::string("HKCR\\") + c.className;
        // The type comes first and its verbs after it, each verb decided on its own: "open" may be
        // kept while "View" is added.
        ASSERT_EQ(0, registerDeclaredType(".jovtext", c.className, "Acme Text", "\"C:\\Program Files\\Jov\\JovMain.exe\",0"));
        ASSERT_EQ(0, registerDeclaredVerb(c.className, "open", MAIN_OPEN));
        ASSERT_EQ(0, registerDeclaredVerb(c.className, "View", VIEW));
        expectValues(c.expected);
        std::string log = logText();
        // In all three cases the extension already has a class, so its default value must not be
        // written, not even with the same text.
        EXPECT_EQ(std::string::npos, log.find("WU=\"HKCR\\.jovtext\"")) << log;
    }
}

TEST_F(FileTypes, SeenDemoIsFourZeroBytesOfBinary) {
    // This key lies below HKEY_LOCAL_MACHINE, where the fixture does not clean, so the test
    // deletes it before and after itself.
    deleteRegTree(HKEY_LOCAL_MACHINE, "Software\\Jov Types Company");
    ASSERT_EQ(0, setProductValue(0, "Jov Types Company", "Jov Test Product", "SeenDemo"));
    RegValue v = readRegValue(HKEY_LOCAL_MACHINE, "Software\\Jov Types Company\\Jov Test Product", "SeenDemo");
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), v.type);
    // Built with a length, since a literal of zero bytes would compare as an empty text.
    EXPECT_EQ(std::string(4, '\0'), v.data);
    // Four different bytes show the order, which zeros cannot: 0x04030201 is stored lowest byte
    // first, as 01 02 03 04.
    ASSERT_EQ(0, setProductValue(0x04030201, "Jov Types Company", "Jov Test Product", "Other"));
    EXPECT_EQ("\x01\x02\x03\x04", readRegValue(HKEY_LOCAL_MACHINE, "Software\\Jov Types Company\\Jov Test Product", "Other").data);
    deleteRegTree(HKEY_LOCAL_MACHINE, "Software\\Jov Types Company");
}

}  // namespace
