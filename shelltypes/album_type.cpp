#include "shelltypes/file_types.h"
#include "shelltypes/shell_keys.h"
#include "app/setup_state.h"
#include <stdio.h>
#include <string.h>

static const char ALBUM_CLASS[] = "JovMedia";

static int playerCommand(char (&command)[SHELL_TEXT_CAPACITY], const char* program, const char* tail) {
    char path[SHELL_TEXT_CAPACITY];
    int n = snprintf(path, sizeof path, "%s%s", setup.installFolder, program);
    return n < 0 || n >= static_cast<int>(sizeof path) || quotedCommand(command, path, " ", tail);
}

static int writeExtension() {
    HKEY extension, shellNew;
    if (openOrCreateKey(HKEY_CLASSES_ROOT, ".jov", &extension)) return 1;
    char current[SHELL_TEXT_CAPACITY];
    int failed = 0;
    if (readDefaultValue(extension, current) || lstrcmpiA(current, ALBUM_CLASS) != 0)
        failed = RegSetValueExA(extension, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(ALBUM_CLASS),
                                sizeof ALBUM_CLASS) != ERROR_SUCCESS;
    if (!failed && openOrCreateKey(extension, "ShellNew", &shellNew) == 0) {
        failed = RegSetValueExA(shellNew, "NullFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 0) !=
                 ERROR_SUCCESS;
        RegCloseKey(shellNew);
    } else {
        failed = 1;
    }
    RegCloseKey(extension);
    return failed;
}

static int writeAlbumClass(HKEY classKey) {
    static const struct {
        const char* verb;
        const char* program;
        const char* tail;
    } verbs[] = {{"open", "JovPlay.exe", ""},
                 {"Play", "JovPlay.exe", "/play"},
                 {"Surf", "JovPlay.exe", "/play /surf"},
                 {"Edit", "JovStud.exe", ""}};
    static const char description[] = "Jov Media File";
    if (RegSetValueExA(classKey, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(description),
                       sizeof description) != ERROR_SUCCESS)
        return 1;
    char command[SHELL_TEXT_CAPACITY];
    for (const auto& v : verbs)
        if (playerCommand(command, v.program, v.tail) || setVerbCommand(classKey, v.verb, command))
            return 1;
    return setSubKeyDefault(classKey, "shell", "Play");
}

static int writeFolderVerb() {
    char command[SHELL_TEXT_CAPACITY];
    HKEY shell;
    // Created when missing: a fresh Wine prefix has no HKCR\Directory at all.
    if (playerCommand(command, "JovPlay.exe", "/play /surf") ||
        openOrCreateKey(HKEY_CLASSES_ROOT, "Directory\\shell", &shell))
        return 1;
    int failed = setSubKeyDefault(shell, "JovMedia.Surf", "&Surf Jov Media") ||
                 setSubKeyDefault(shell, "JovMedia.Surf\\command", command);
    RegCloseKey(shell);
    return failed;
}

int registerAlbumType(uint32_t reregister) {
    if (writeExtension()) return 1;
    HKEY classKey;
    if (openOrCreateKey(HKEY_CLASSES_ROOT, ALBUM_CLASS, &classKey)) return 1;
    HKEY existing;
    if (!reregister && RegOpenKeyExA(classKey, "shell\\open\\command", 0, KEY_READ, &existing) == ERROR_SUCCESS) {
        RegCloseKey(existing);
        RegCloseKey(classKey);
        return 0;
    }
    int failed = writeAlbumClass(classKey);
    RegCloseKey(classKey);
    return failed || writeFolderVerb();
}
