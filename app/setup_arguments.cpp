#include "app/setup_arguments.h"
#include "common/ascii_case.h"
#include "common/command_arguments.h"
#include "common/fixed_text.h"
#include "payload/name_rules.h"
#include <ctype.h>
#include <string.h>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// value of an argument "NAME=value" when word starts with name (ignoring case).
const char* valueOf(const char* word, const char* name) {
    size_t n = strlen(name);
    return compareIgnoringCaseN(word, name, n) == 0 ? word + n : nullptr;
}

// A value for one of the text fields: only once, not empty, not cut.
const char* takeValue(char* field, const char* value) {
    if (field[0]) return "an option given twice";
    if (!value[0]) return "an option without a value";
    if (copyText(field, SETUP_ARGUMENT_CAPACITY, value)) return "a value longer than 255 characters";
    return nullptr;
}

// The rest of the line after "/D=": blanks at its end go, and one pair of quotes
// around all of it is taken away (folder names cannot hold quotes).
const char* takeFolder(char* field, const char* rest) {
    char text[SETUP_ARGUMENT_CAPACITY];
    if (copyText(text, rest)) return "a value longer than 255 characters";
    size_t n = strlen(text);
    while (n && isBlank(text[n - 1])) text[--n] = '\0';
    const char* value = text;
    if (n >= 2 && text[0] == '"' && text[n - 1] == '"') {
        text[n - 1] = '\0';
        value = text + 1;
    }
    if (const char* fault = takeValue(field, value)) return fault;
    size_t length = strlen(field);
    if (length > 3 && field[length - 1] == '\\') field[length - 1] = '\0';
    return installFolderFault(field);
}

}  // namespace

// Below its drive, a folder keeps the rules of every name the setup makes: no ".."
// and nothing that Windows would cut or read as something else.
const char* installFolderFault(const char* text) {
    if (!isalpha(static_cast<unsigned char>(text[0])) || text[1] != ':' || text[2] != '\\')
        return "the folder is not a full path such as C:\\Apps\\Product";
    if (!text[3]) return "a drive root cannot be the installation folder";
    return entryNameFault(text + 3);
}

const char* groupFault(const char* text) { return entryNameFault(text); }

int parseSetupArguments(const char* commandLine, SetupArguments* args, const char** problem) {
    *args = SetupArguments{};
    *problem = nullptr;
    const char* cursor = commandLine ? commandLine : "";
    char word[4 * SETUP_ARGUMENT_CAPACITY];  // the program's own path may be long
    if (nextArgument(&cursor, word, sizeof word, 1) != 1) return 0;
    // Every argument is read even after a fault, so that /S and /LOG= are known.
    for (;;) {
        const char* fault = nullptr;
        while (isBlank(*cursor)) cursor++;
        if (!*cursor) break;
        if (valueOf(cursor, "/D=")) {
            fault = takeFolder(args->folder, cursor + 3);
            cursor += strlen(cursor);
        } else if (nextArgument(&cursor, word, sizeof word, 0) != 1) {
            fault = "an argument longer than 255 characters";
        } else if (compareIgnoringCase(word, "/S") == 0) {
            fault = args->silent ? "an option given twice" : nullptr;
            args->silent = 1;
        } else if (compareIgnoringCase(word, "/ALLOWDOWNGRADE") == 0) {
            fault = args->allowDowngrade ? "an option given twice" : nullptr;
            args->allowDowngrade = 1;
        } else if (const char* group = valueOf(word, "/G=")) {
            fault = takeValue(args->group, group);
            if (!fault) fault = groupFault(args->group);
        } else if (const char* account = valueOf(word, "/LOG=")) {
            fault = takeValue(args->accountPath, account);
        } else if (const char* folder = valueOf(word, "/D=")) {
            // A quoted "/D=..." is one argument; it must still be the last.
            const char* after = cursor;
            while (isBlank(*after)) after++;
            fault = *after ? "an argument after /D=" : takeFolder(args->folder, folder);
        } else {
            fault = "an unknown argument";
        }
        if (fault && !*problem) *problem = fault;
    }
    if (!*problem && !args->silent && (args->group[0] || args->accountPath[0] || args->folder[0]))
        *problem = "/G=, /LOG= or /D= without /S";
    return *problem ? 1 : 0;
}
