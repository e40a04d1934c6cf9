#include "shelltypes/file_types.h"
#include "shelltypes/shell_keys.h"
#include "app/setup_state.h"
#include <stdio.h>
#include <string.h>

static const char SHELL_EX_CLASS[] = "JovMediaShellEx";
static const char CONVERT_VERB[] = "Convert to Jov Album File";

static int convertCommand(char (&command)[SHELL_TEXT_CAPACITY]) {
    char studio[SHELL_TEXT_CAPACITY];
    int n = snprintf(studio, sizeof studio, "%sJovStud.exe", setup.installFolder);
    return n < 0 || n >= static_cast<int>(sizeof studio) ||
           quotedCommand(command, studio, " /CONVERT /JOV ", "");
}

static int addVerbsToForeignClass(const char* className, const char* convert) {
    char play[SHELL_TEXT_CAPACITY];
    HKEY classKey;
    if (quotedCommand(play, setup.mainProgramPath, " ", "") ||
        openOrCreateKey(HKEY_CLASSES_ROOT, className, &classKey))
        return 1;
    int failed = setVerbCommand(classKey, CONVERT_VERB, convert) ||
                 setVerbCommand(classKey, "Play with %s", play);
    if (!failed) removeOldProductVerbs(classKey, "Play");
    RegCloseKey(classKey);
    return failed;
}

static int addVerbsForExtension(const char* extension, const char* convert) {
    HKEY key;
    if (openOrCreateKey(HKEY_CLASSES_ROOT, extension, &key)) return 1;
    char current[SHELL_TEXT_CAPACITY];
    int failed = readDefaultValue(key, current);
    if (!failed && !current[0])
        failed = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(SHELL_EX_CLASS),
                                sizeof SHELL_EX_CLASS) != ERROR_SUCCESS;
    RegCloseKey(key);
    if (failed || !current[0] || lstrcmpiA(current, SHELL_EX_CLASS) == 0) return failed;
    return addVerbsToForeignClass(current, convert);
}

int registerAudioVerbs() {
    char convert[SHELL_TEXT_CAPACITY];
    HKEY classKey;
    if (convertCommand(convert) || openOrCreateKey(HKEY_CLASSES_ROOT, SHELL_EX_CLASS, &classKey)) return 1;
    static const char description[] = "Media File";
    int failed = RegSetValueExA(classKey, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(description),
                                sizeof description) != ERROR_SUCCESS ||
                 setVerbCommand(classKey, CONVERT_VERB, convert);
    RegCloseKey(classKey);
    if (failed) return 1;
    return addVerbsForExtension(".wav", convert) || addVerbsForExtension(".mp3", convert);
}
