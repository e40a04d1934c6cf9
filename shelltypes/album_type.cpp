/*
 * Registers the .jov extension, its JovMedia class with four verbs, and a verb for folders.
 * registerAlbumType writes the extension on every call, then stops if the class already has its
 * open command and no re-registration is asked for. The commands are built from
 * setup.installFolder, which must be set beforehand.
 */
#include "shelltypes/file_types.h"
#include "shelltypes/shell_keys.h"
#include "install/registry_paths.h"
#include "app/setup_state.h"
#include <stdio.h>
#include <string.h>

static const char ALBUM_CLASS[] = "JovMedia";

static int playerCommand(char (&command)[SHELL_TEXT_CAPACITY], const char* program, const char* tail) {
    char path[SHELL_TEXT_CAPACITY];
    // Nothing is put between folder and program, so installFolder has to end in a backslash.
    int n = snprintf(path, sizeof path, "%s%s", setup.installFolder, program);
    return n < 0 || n >= static_cast<int>(sizeof path) || quotedCommand(command, path, " ", tail);
}

// A different class named by .jov is replaced; if JovMedia is named already, in any letter case,
// null is passed in place of a value. The NullFile value lets Explorer offer a new, empty file of
// this type.
static int writeExtension() {
    char current[SHELL_TEXT_CAPACITY];
    if (readDefaultValue("HKCR\\.jov", current)) return 1;
    bool named = lstrcmpiA(current, ALBUM_CLASS) == 0;
    return createKeyPath("HKCR\\.jov", named ? nullptr : ALBUM_CLASS, 0) ||
           setKeyData("HKCR\\.jov\\ShellNew\\NullFile", REG_SZ, "", 0, 0);
}

static int writeAlbumClass(const char* classPath) {
    static const struct {
        const char* verb;
        const char* program;
        const char* tail;
    } verbs[] = {{"open", "JovPlay.exe", ""},
                 {"Play", "JovPlay.exe", "/play"},
                 {"Surf", "JovPlay.exe", "/play /surf"},
                 {"Edit", "JovStud.exe", ""}};
    if (setKeyDefault(classPath, "Jov Media File")) return 1;
    char command[SHELL_TEXT_CAPACITY], shell[SHELL_TEXT_CAPACITY];
    for (const auto& v : verbs)
        if (playerCommand(command, v.program, v.tail) || setVerbCommand(classPath, v.verb, command))
            return 1;
    // The default value of the shell key names the verb a double click runs, here Play and not
    // open.
    return subKeyPath(shell, classPath, "shell") || setKeyDefault(shell, "Play");
}

// Directory\shell is created when missing: a fresh Wine prefix has no HKCR\Directory.
static int writeFolderVerb() {
    char command[SHELL_TEXT_CAPACITY];
    return playerCommand(command, "JovPlay.exe", "/play /surf") ||
           setKeyDefault("HKCR\\Directory\\shell\\JovMedia.Surf", "&Surf Jov Media") ||
           setKeyDefault("HKCR\\Directory\\shell\\JovMedia.Surf\\command", command);
}

int registerAlbumType(uint32_t reregister) {
    char classPath[SHELL_TEXT_CAPACITY], openCommand[SHELL_TEXT_CAPACITY];
    if (writeExtension() || classKeyPath(classPath, ALBUM_CLASS) ||
        subKeyPath(openCommand, classPath, "shell\\open\\command"))
        return 1;
    HKEY key;
    // The root prefix is skipped because the key is opened relative to HKEY_CLASSES_ROOT. Opening
    // it only tests that it exists, so the handle is closed at once.
    if (!reregister && RegOpenKeyExA(HKEY_CLASSES_ROOT, openCommand + ROOT_PREFIX_LENGTH, 0, KEY_READ, &key) ==
                           ERROR_SUCCESS) {
        RegCloseKey(key);
        return 0;
    }
    return writeAlbumClass(classPath) || writeFolderVerb();
}
