#include "shelltypes/file_types.h"
#include "shelltypes/shell_keys.h"
#include "app/setup_state.h"
#include <stdio.h>
#include <string.h>

static const char NOTEPAD_COMMAND[] = "notepad.exe \"%1\"";

// Selects the command line that commandText builds, so the constant tables need not hold the
// program path, which is known only at run time.
enum CommandKind { OPEN_MAIN, SCHEDULE_OPEN, SCHEDULE_OPEN_WITH, NOTEPAD };

struct VerbSpec {
    const char* verb;  // may hold %s for the product name
    CommandKind command;
};

struct TypeSpec {
    const char* extension;
    const char* className;
    const char* description;
    // Number of the icon within the main program file: 3 is written as "<program>",3.
    int icon;
    const char* verbBase;  // null: no removal of older products' verbs
    // verbCount tells how many of these are in use; the rest are zeroed and have a null verb, so
    // loops must stop at the count.
    VerbSpec verbs[3];
    int verbCount;
};

static const VerbSpec OPEN = {"open", OPEN_MAIN};
static const VerbSpec OPEN_WITH = {"Open with %s", OPEN_MAIN};
static const VerbSpec EDIT = {"Edit", NOTEPAD};

static const TypeSpec ALBUM_PLAY = {".jov", "JovMedia", "Jov Media File", 1, "Play",
                                    {{"Play with %s", OPEN_MAIN}}, 1};
static const TypeSpec TEMPLATE = {".jtm", "Jov_JTM", "Jov Playlist Template", 3, "Open",
                                  {OPEN, OPEN_WITH, EDIT}, 3};
static const TypeSpec LIBRARY = {".jml", "Jov_JML", "Jov Media Library", 2, "Open",
                                 {OPEN, OPEN_WITH}, 2};
static const TypeSpec ITEM_LIST = {".jil", "Jov_JIL", "Jov Item List", 4, "Open",
                                   {OPEN, OPEN_WITH}, 2};
static const TypeSpec FILE_LIST = {".jfl", "Jov_JFL", "Jov File List", 4, "Open",
                                   {OPEN, OPEN_WITH, EDIT}, 3};
static const TypeSpec SCHEDULE = {".jsh", "Jov_JSH", "Jov Scheduling Event Table", 5, "Open",
                                  {{"open", SCHEDULE_OPEN}, {"Open with %s", SCHEDULE_OPEN_WITH}, EDIT}, 3};

// OPEN_MAIN gives "<program>" "%1", and SCHEDULE_OPEN gives "<program>" /SCHEDULE="%1".
static int commandText(CommandKind kind, char (&command)[SHELL_TEXT_CAPACITY]) {
    switch (kind) {
    case OPEN_MAIN: return quotedCommand(command, setup.mainProgramPath, " ", "");
    case SCHEDULE_OPEN: return quotedCommand(command, setup.mainProgramPath, " /SCHEDULE=", "");
    case SCHEDULE_OPEN_WITH: return quotedCommand(command, setup.mainProgramPath, " /SCHEDULE", "");
    case NOTEPAD: strcpy(command, NOTEPAD_COMMAND); return 0;
    }
    return 1;
}

static int writeClass(const char* classPath, const TypeSpec& type) {
    char icon[SHELL_TEXT_CAPACITY], iconKey[SHELL_TEXT_CAPACITY], command[SHELL_TEXT_CAPACITY];
    int n = snprintf(icon, sizeof icon, "\"%s\",%d", setup.mainProgramPath, type.icon);
    if (n < 0 || n >= static_cast<int>(sizeof icon)) return 1;
    if (setKeyDefault(classPath, type.description) || subKeyPath(iconKey, classPath, "DefaultIcon") ||
        setKeyDefault(iconKey, icon))
        return 1;
    for (int i = 0; i < type.verbCount; i++)
        if (commandText(type.verbs[i].command, command) ||
            setVerbCommand(classPath, type.verbs[i].verb, command))
            return 1;
    removeOldVerbsOf(classPath, type.verbBase);
    return 0;
}

static int registerType(const TypeSpec& type, uint32_t reregister) {
    int pointed = pointExtensionAt(type.extension, type.className);
    if (pointed < 0) return 1;
    // 0 means the extension named the class before this call. If it was pointed there just now,
    // the class is written even with reregister 0.
    if (pointed == 0 && !reregister) return 0;
    char classPath[SHELL_TEXT_CAPACITY];
    return classKeyPath(classPath, type.className) || writeClass(classPath, type);
}

int registerAlbumPlayVerb(uint32_t reregister) { return registerType(ALBUM_PLAY, reregister); }
int registerTemplateType(uint32_t reregister) { return registerType(TEMPLATE, reregister); }
int registerLibraryType(uint32_t reregister) { return registerType(LIBRARY, reregister); }
int registerItemListType(uint32_t reregister) { return registerType(ITEM_LIST, reregister); }
int registerFileListType(uint32_t reregister) { return registerType(FILE_LIST, reregister); }
int registerScheduleType(uint32_t reregister) { return registerType(SCHEDULE, reregister); }

void declareWriterTypeKeys() {
    const TypeSpec* const types[] = {&ALBUM_PLAY, &TEMPLATE, &LIBRARY, &ITEM_LIST, &FILE_LIST, &SCHEDULE};
    char path[SHELL_TEXT_CAPACITY];
    for (const TypeSpec* type : types) {
        const char* const keys[] = {type->extension, type->className};
        for (const char* key : keys)
            if (!classKeyPath(path, key)) declareTypeKey("HKCR", path);
    }
    // The album type's folder verb: a fresh system may lack Directory\shell too.
    declareTypeKey("HKCR", "HKCR\\Directory\\shell\\JovMedia.Surf");
    declareAudioVerbKeys();
}

void removeOldProductVerbs(HKEY classKey, const char* verbBase) {
    static const char* const products[] = {"JovDJ", "JovAV Pro", "JovAV Free"};
    char key[SHELL_TEXT_CAPACITY];
    for (const char* product : products) {
        int n = snprintf(key, sizeof key, "shell\\%s with %s\\command", verbBase, product);
        if (n < 0 || n >= static_cast<int>(sizeof key)) continue;
        // RegDeleteKeyA does not remove a key that still has subkeys, so the command key goes
        // before its verb key.
        RegDeleteKeyA(classKey, key);
        // For "shell\Play with JovDJ\command" n is 29; cutting at 21 leaves the path of the verb
        // key itself.
        key[n - strlen("\\command")] = '\0';
        RegDeleteKeyA(classKey, key);
    }
}
