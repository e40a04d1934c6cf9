// The one set of name rules of the packer, the setup and the uninstaller. A name that
// keeps them names a place inside its base folder (the installation folder, the Start
// menu group, the desktop) that Windows creates and removes under exactly that name:
// no component that Windows would cut (a trailing dot or space) or read as something
// else (a drive, an alternate data stream, a wildcard, a device such as CON or NUL.txt).
// Each check answers null when the text is acceptable, else what is wrong, briefly.
#pragma once

// A path relative to its base folder: files, folders, the path of a shortcut after its
// "^PROG\" or "^DESK\", a link's program, "?MainEXE". Refused: empty, longer than 255
// bytes, absolute, a drive letter, a "/", an empty, "." or ".." component, and any
// component that breaks componentFault.
const char* entryNameFault(const char* name);

// One component of a name: no trailing dot or space, none of : * ? " < > |, no control
// character, no reserved device name (CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$,
// CONOUT$, CLOCK$), with or without an extension. length bytes of part.
const char* componentFault(const char* part, unsigned length);

// "?" and one component: the name of a property entry.
const char* propertyNameFault(const char* name);

// "^PROG\" or "^DESK\" and a relative path: the name of a link entry.
const char* linkNameFault(const char* name);

// A link's command: a target relative to the installation folder (in double quotes
// when it holds blanks), optionally followed by a blank and arguments.
const char* linkTargetFault(const char* command);

// A text that becomes one level of a registry path ("?Company", "?Desc", the version):
// one component, not empty.
const char* registryTextFault(const char* text);

// A full path "X:\..." as an install log names it: the drive root, or the root and a
// relative path, with at most one trailing backslash.
const char* fullPathFault(const char* path);

// A file type a product declares: extension ".ext" and class name (either may be
// null when only the other is declared). Executable and system extensions and classes
// (".exe", ".lnk", "exefile", "Directory", ...) are refused: taking them over would
// change what every such file does.
const char* fileTypeFault(const char* extension, const char* className);

// Whether the setup makes registry keys or a path of the property's value: "?Company",
// "?Desc" and the version parts (registryTextFault), "?MainEXE" (entryNameFault), and a
// file type's "?TypeN.Verb.VERB" program and "?TypeN.Icon" file, which lie in the
// installation folder.
int isNamingProperty(const char* name);
// The fault of such a property's value, or null (also for an empty value, which names
// nothing, and for any other property).
const char* propertyValueFault(const char* name, const char* value);
