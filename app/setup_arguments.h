// The setup program's command line, for unattended installs:
//   setup.exe /S [/G=group] [/LOG=file] [/ALLOWDOWNGRADE] [/D=folder]
// Arguments are split by the rules of CommandLineToArgvW; switch names ignore case.
// /D= comes last and takes the rest of the line, blanks included. Without arguments
// the setup shows its wizard.
#pragma once

enum { SETUP_ARGUMENT_CAPACITY = 256 };

struct SetupArguments {
    int silent;                                // /S: no pages, no sounds, no message boxes
    int allowDowngrade;                        // /ALLOWDOWNGRADE: /S replaces a newer version
    char group[SETUP_ARGUMENT_CAPACITY];       // /G=: Start menu group, relative; "" keeps the default
    char accountPath[SETUP_ARGUMENT_CAPACITY]; // /LOG=: the plain-text account; "" for none
    char folder[SETUP_ARGUMENT_CAPACITY];      // /D=: installation folder, no trailing "\"; "" keeps the default
};

// 0 when the command line (program name first) is acceptable. 1 otherwise, with
// *problem naming the first fault; the other fields are still filled as far as they
// could be read, so that silent is known even after a fault.
int parseSetupArguments(const char* commandLine, SetupArguments* args, const char** problem);

// Null when text is a usable installation folder: a drive letter, ":\" and a name that
// keeps the rules of payload/name_rules.h; otherwise what is wrong with it.
const char* installFolderFault(const char* text);
// Null when text is a usable Start menu group: a relative name below the programs
// folder, by the same rules; otherwise what is wrong with it.
const char* groupFault(const char* text);
