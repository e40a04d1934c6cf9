/*
 * Checks names and property values by passing them down to two shared tests: pathFault cuts a path
 * at its backslashes, and componentFault judges one component. The public functions first deal
 * with what is special to their kind of name, such as a "?", a link prefix or a drive, and hand on
 * the rest, so a change in componentFault reaches paths, property names, registry texts and file
 * types alike. The first fault found is the one reported, so the order of the tests decides the
 * message.
 */
#include "payload/name_rules.h"
#include "common/ascii_case.h"
#include <string.h>
#include "payload/link_command.h"
#include "payload/payload_format.h"

namespace {

// Compares n bytes of a, which need not end there, with the whole of word; the equal length keeps
// "con" from matching "cons".
bool sameWord(const char* a, size_t n, const char* word) {
    return strlen(word) == n && compareIgnoringCaseN(a, word, n) == 0;
}

bool inList(const char* text, const char* const* list) {
    for (; *list; list++)
        if (sameWord(text, strlen(text), *list)) return true;
    return false;
}

// Windows opens the device, wherever the name stands: "CON", "nul.txt", "COM1 .log",
// "CONIN$.txt".
// The superscript digits are those of the ANSI code page (¹ ² ³).
bool isDeviceName(const char* part, size_t n) {
    // Only what stands before the first dot counts, without its trailing spaces: "COM1 .log" has
    // its dot at 5, and base drops from 5 to 4, which leaves "COM1".
    const char* dot = static_cast<const char*>(memchr(part, '.', n));
    size_t base = dot ? static_cast<size_t>(dot - part) : n;
    while (base && part[base - 1] == ' ') base--;
    if (base == 3)
        return sameWord(part, 3, "con") || sameWord(part, 3, "prn") || sameWord(part, 3, "aux") ||
               sameWord(part, 3, "nul");
    // The console's input and output and the clock are devices too.
    if (base == 6) return sameWord(part, 6, "conin$") || sameWord(part, 6, "clock$");
    if (base == 7) return sameWord(part, 7, "conout$");
    if (base != 4 || !(sameWord(part, 3, "com") || sameWord(part, 3, "lpt"))) return false;
    // Unsigned, because a signed char would hold 0xB9 as a negative number and never equal it.
    unsigned char digit = static_cast<unsigned char>(part[3]);
    return (digit >= '0' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

// Takes a length because a link's target ends in the middle of its command, without a terminator.
// The empty name must be refused before name[0] is read.
const char* pathFault(const char* name, size_t n) {
    if (n == 0) return "the name is empty";
    if (n > PAYLOAD_MAX_NAME_LENGTH) return "the name is longer than 255 bytes";
    if (name[0] == '\\') return "the name is absolute";
    if (n >= 2 && ((asciiLower(name[0]) >= 'a' && asciiLower(name[0]) <= 'z') && name[1] == ':'))
        return "the name has a drive letter";
    if (memchr(name, '/', n)) return "the name contains '/'";
    const char* end = name + n;
    // part may equal end, so that a trailing backslash is seen: for "a\" the second round starts
    // at end, finds length 0 and reports an empty component. After the last component part becomes
    // end + 1, which ends the loop.
    for (const char* part = name; part <= end;) {
        const char* stop = static_cast<const char*>(memchr(part, '\\', static_cast<size_t>(end - part)));
        if (!stop) stop = end;
        size_t length = static_cast<size_t>(stop - part);
        if (length == 0) return "the name has an empty component";
        // "." and ".." are tested before componentFault, which would refuse them too, but as
        // ending in a dot.
        if (length == 2 && part[0] == '.' && part[1] == '.') return "the name has a '..' component";
        if (length == 1 && part[0] == '.') return "the name has a '.' component";
        if (const char* fault = componentFault(part, static_cast<unsigned>(length))) return fault;
        part = stop + 1;
    }
    return nullptr;
}

// Compared as a whole and without regard to case, the leading dot included. The null at the end
// stops inList, so new entries go before it.
const char* const executableExtensions[] = {
    ".exe", ".dll", ".com", ".bat", ".cmd", ".lnk", ".scr", ".pif", ".cpl", ".msi", ".msp", ".mst",
    ".msc", ".vbs", ".vbe", ".js", ".jse", ".wsf", ".wsh", ".ws", ".ps1", ".psm1", ".psd1", ".reg",
    ".inf", ".hta", ".sys", ".drv", ".ocx", ".url", ".scf", ".jar", ".chm", ".hlp", ".sct", ".shb",
    ".shs", ".job", ".application", ".appref-ms", ".gadget", ".library-ms", ".search-ms",
    ".settingcontent-ms", ".xbap", nullptr};

// Class names under which Windows keeps its own types, shell objects and protocols; the list ends
// with null for inList, as the one above does.
const char* const systemClasses[] = {
    "exefile", "dllfile", "comfile", "batfile", "cmdfile", "lnkfile", "scrfile", "piffile",
    "cplfile", "Msi.Package", "Msi.Patch", "MSCFile", "VBSFile", "VBEFile", "JSFile", "JSEFile",
    "WSFFile", "WSHFile", "Microsoft.PowerShellScript.1", "regfile", "inffile", "htafile",
    "sysfile", "drvfile", "ocxfile", "InternetShortcut", "SHCmdFile", "jarfile", "chm.file",
    "hlpfile", "Directory", "Drive", "Folder", "AllFilesystemObjects", "CLSID", "Interface",
    "TypeLib", "AppID", "Applications", "SystemFileAssociations", "Unknown", "Network", "Printers",
    "file", "http", "https", "ftp", "mailto", nullptr};

}  // namespace

const char* componentFault(const char* part, unsigned length) {
    if (length == 0) return "the name has an empty component";
    // The length test above must come first, since this reads the last byte.
    if (part[length - 1] == '.' || part[length - 1] == ' ') return "a component ends in a dot or a space";
    // The two arrays run in parallel: a hit's position in forbidden picks its message, so '?' at
    // index 2 gives messages[2]. A character added to one needs its text at the same place in the
    // other.
    static const char forbidden[] = ":*?\"<>|";
    static const char* const messages[] = {
        "the name contains ':'", "the name contains '*'", "the name contains '?'",
        "the name contains '\"'", "the name contains '<'", "the name contains '>'",
        "the name contains '|'"};
    for (unsigned i = 0; i < length; i++) {
        unsigned char c = static_cast<unsigned char>(part[i]);
        // With c unsigned, bytes from 0x80 up are not taken for control characters and pass as
        // letters of the code page.
        if (c < 0x20 || c == 0x7F) return "the name contains a control character";
        if (const char* hit = c ? strchr(forbidden, c) : nullptr) return messages[hit - forbidden];
    }
    if (isDeviceName(part, length)) return "the name is a reserved device name";
    return nullptr;
}

const char* entryNameFault(const char* name) { return name ? pathFault(name, strlen(name)) : "the name is empty"; }

const char* propertyNameFault(const char* name) {
    if (!name || name[0] != '?') return "a property name must begin with '?'";
    size_t n = strlen(name + 1);
    if (n == 0) return "the property name is empty";
    // The "?" counts towards the limit, so at most 254 bytes may follow it.
    if (n + 1 > PAYLOAD_MAX_NAME_LENGTH) return "the name is longer than 255 bytes";
    // componentFault expects a single component and does not look for backslashes itself.
    if (memchr(name + 1, '\\', n)) return "a property name contains '\\'";
    return componentFault(name + 1, static_cast<unsigned>(n));
}

const char* linkNameFault(const char* name) {
    // Both prefixes are six bytes long. strnlen stops at the end of a shorter name, whose length
    // then differs from six and fails the comparison.
    if (!name || !(sameWord(name, strnlen(name, 6), "^PROG\\") || sameWord(name, strnlen(name, 6), "^DESK\\")))
        return "a link name must begin with ^PROG\\ or ^DESK\\";
    // The limit holds for the whole name with its prefix; entryNameFault below sees only the
    // remainder and would let 261 bytes through.
    if (strlen(name) > PAYLOAD_MAX_NAME_LENGTH) return "the name is longer than 255 bytes";
    return entryNameFault(name + 6);
}

const char* linkTargetFault(const char* command) {
    if (!command || !*command) return "a link needs a target";
    LinkCommand parts;
    const char* fault;
    if (splitLinkCommand(command, &parts, &fault)) return fault;
    // Only the target is held to the path rules; the arguments after it are not checked here.
    return pathFault(parts.target, parts.targetLength);
}

const char* registryTextFault(const char* text) {
    if (!text || !*text) return "the text is empty";
    size_t n = strlen(text);
    if (n > PAYLOAD_MAX_NAME_LENGTH) return "the text is longer than 255 bytes";
    // A backslash separates levels in a registry path, so one in the text would make several keys
    // of it.
    if (strchr(text, '\\')) return "the text contains '\\'";
    return componentFault(text, static_cast<unsigned>(n));
}

const char* fullPathFault(const char* path) {
    // The tests run from left to right and stop at the first mismatch, so a path shorter than
    // three characters is not read past its terminator.
    if (!path || !((asciiLower(path[0]) >= 'a' && asciiLower(path[0]) <= 'z') && path[1] == ':' && path[2] == '\\'))
        return "not a full path on a drive";
    size_t n = strlen(path + 3);
    // For "C:\App\" n goes from 4 to 3 and "App" is checked. "C:\" has n = 0 from the start and is
    // accepted as the root, while a second backslash after it also comes down to 0 but leaves
    // path[3] set, and is refused.
    if (n && path[3 + n - 1] == '\\') n--;
    if (n == 0) return path[3] ? "the name has an empty component" : nullptr;
    return pathFault(path + 3, n);
}

const char* fileTypeFault(const char* extension, const char* className) {
    if (!extension && !className) return "a file type needs an extension or a class";
    if (extension) {
        if (extension[0] != '.' || !extension[1]) return "an extension must be '.' and a name";
        if (strchr(extension, '\\')) return "an extension contains '\\'";
        // The leading dot is skipped, so the rest is judged as a component: ".con" is refused as a
        // device name.
        if (const char* fault = componentFault(extension + 1, static_cast<unsigned>(strlen(extension + 1))))
            return fault;
        if (inList(extension, executableExtensions)) return "the extension is an executable or system type";
    }
    if (className) {
        if (const char* fault = registryTextFault(className)) return fault;
        // Extensions and classes are keys side by side in the registry's classes, where a leading
        // dot marks an extension.
        if (className[0] == '.') return "a class name may not begin with '.'";
        if (inList(className, systemClasses)) return "the class is an executable or system class";
    }
    return nullptr;
}

namespace {

// Selects the check a property's value gets; valueKind assigns it by name and propertyValueFault
// acts on it.
enum ValueKind { NO_NAME, REGISTRY_TEXT, MAIN_PROGRAM, VERB_COMMAND, ICON_FILE };

// "?Type" and a number, then field: a file type's property of the generic script.
bool isTypeField(const char* name, const char* field, bool prefixOnly) {
    if (compareIgnoringCaseN(name, "?Type", 5)) return false;
    const char* at = name + 5;
    if (*at < '0' || *at > '9') return false;
    while (*at >= '0' && *at <= '9') at++;
    size_t n = strlen(field);
    // With prefixOnly something must follow the field: "?Type1.Verb.open" passes with "open" left
    // over, "?Type1.Verb." does not. Otherwise the field must be all that remains after the
    // number.
    return prefixOnly ? !compareIgnoringCaseN(at, field, n) && at[n] : !compareIgnoringCase(at, field);
}

int valueKind(const char* name) {
    static const char* const registryTexts[] = {"?Company", "?Desc", "?Major", "?Minor", "?Build"};
    for (const char* text : registryTexts)
        if (!compareIgnoringCase(name, text)) return REGISTRY_TEXT;
    if (!compareIgnoringCase(name, "?MainEXE")) return MAIN_PROGRAM;
    if (isTypeField(name, ".Verb.", true)) return VERB_COMMAND;
    if (isTypeField(name, ".Icon", false)) return ICON_FILE;
    return NO_NAME;
}

// The program of a verb's "PROGRAM [ARGUMENTS]", or the file of an icon's
// "FILE[,INDEX]".
const char* placedFileFault(const char* text, int kind) {
    char file[PAYLOAD_MAX_NAME_LENGTH + 1];
    size_t n = strlen(text);
    if (kind == VERB_COMMAND) {
        LinkCommand parts;
        const char* fault = nullptr;
        if (splitLinkCommand(text, &parts, &fault)) return fault;
        n = parts.targetLength;
        text = parts.target;
    } else if (const char* comma = strrchr(text, ',')) {
        // Cut at the last comma, so "icons\app.ico,2" leaves the 13 bytes of "icons\app.ico", and
        // a comma inside the file name survives when an index follows.
        n = static_cast<size_t>(comma - text);
    }
    // 255 bytes still fit with the terminator, 256 do not; this must stay ahead of the copy.
    if (n >= sizeof file) return "the name is longer than 255 bytes";
    // The file name may end in the middle of the text, while entryNameFault needs a terminated
    // string.
    memcpy(file, text, n);
    file[n] = '\0';
    return entryNameFault(file);
}

}  // namespace

int isNamingProperty(const char* name) { return valueKind(name) != NO_NAME; }

const char* propertyValueFault(const char* name, const char* value) {
    int kind = valueKind(name);
    if (kind == NO_NAME || !value[0]) return nullptr;
    // Only verb commands and icons reach placedFileFault, which treats every kind but VERB_COMMAND
    // as an icon; a new kind needs its own branch here.
    return kind == REGISTRY_TEXT  ? registryTextFault(value)
           : kind == MAIN_PROGRAM ? entryNameFault(value)
                                  : placedFileFault(value, kind);
}
