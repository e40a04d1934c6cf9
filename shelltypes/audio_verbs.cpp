#include "shelltypes/file_types.h"
#include "shelltypes/shell_keys.h"
#include "install/registry_paths.h"
#include "app/setup_state.h"
#include <stdio.h>
#include <string.h>

static const char SHELL_EX_CLASS[] = "JovMediaShellEx";
static const char CONVERT_VERB[] = "Convert to Jov Album File";

// Gives "<folder>JovStud.exe" /CONVERT /JOV "%1", with the file name last.
static int convertCommand(char (&command)[SHELL_TEXT_CAPACITY]) {
    char studio[SHELL_TEXT_CAPACITY];
    int n = snprintf(studio, sizeof studio, "%sJovStud.exe", setup.installFolder);
    return n < 0 || n >= static_cast<int>(sizeof studio) ||
           quotedCommand(command, studio, " /CONVERT /JOV ", "");
}

static int addVerbsToForeignClass(const char* className, const char* convert) {
    char play[SHELL_TEXT_CAPACITY], classPath[SHELL_TEXT_CAPACITY];
    if (quotedCommand(play, setup.mainProgramPath, " ", "") || classKeyPath(classPath, className) ||
        setVerbCommand(classPath, CONVERT_VERB, convert) || setVerbCommand(classPath, "Play with %s", play))
        return 1;
    removeOldVerbsOf(classPath, "Play");
    return 0;
}

static int addVerbsForExtension(const char* extension, const char* convert) {
    char path[SHELL_TEXT_CAPACITY], current[SHELL_TEXT_CAPACITY];
    if (classKeyPath(path, extension) || readDefaultValue(path, current)) return 1;
    if (!current[0]) return setKeyDefault(path, SHELL_EX_CLASS);
    // On a repeated run the extension already names this class, which got its convert verb in
    // registerAudioVerbs, so nothing is left to add.
    if (lstrcmpiA(current, SHELL_EX_CLASS) == 0) return 0;
    return addVerbsToForeignClass(current, convert);
}

void declareAudioVerbKeys() {
    char classPath[SHELL_TEXT_CAPACITY], verbPath[SHELL_TEXT_CAPACITY];
    if (!classKeyPath(classPath, SHELL_EX_CLASS)) declareTypeKey("HKCR", classPath);
    static const char* const extensions[] = {".wav", ".mp3"};
    static const char* const verbs[] = {CONVERT_VERB, "Play with %s"};
    for (const char* extension : extensions) {
        char path[SHELL_TEXT_CAPACITY], current[SHELL_TEXT_CAPACITY];
        if (classKeyPath(path, extension)) continue;
        declareTypeKey("HKCR", path);
        if (readDefaultValue(path, current) || !current[0] || lstrcmpiA(current, SHELL_EX_CLASS) == 0 ||
            classKeyPath(classPath, current))
            continue;
        // Another program's class: only the two verbs are the product's.
        for (const char* verb : verbs)
            if (!verbKeyPath(verbPath, classPath, verb)) declareTypeKey(classPath, verbPath);
    }
}

int registerAudioVerbs() {
    char convert[SHELL_TEXT_CAPACITY], classPath[SHELL_TEXT_CAPACITY];
    if (convertCommand(convert) || classKeyPath(classPath, SHELL_EX_CLASS) ||
        setKeyDefault(classPath, "Media File") || setVerbCommand(classPath, CONVERT_VERB, convert))
        return 1;
    return addVerbsForExtension(".wav", convert) || addVerbsForExtension(".mp3", convert);
}
