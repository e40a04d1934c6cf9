// jov: packs and inspects payload archives, makes setup programs, decodes MP3 files,
// makes and plays albums, and reads install logs.
#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include "common/jov_version.h"
#include "tools/jov_commands.h"

namespace {

// One row of the command table. The usage, help and overview printers and the dispatch in main all
// read from it, so a new command needs a row here and its run function.
struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* usage;    // after "jov "; further forms on lines of their own
    const char* summary;
    const char* details;  // options and what the command prints
    const char* example;
};

// The overview lists the commands in this order. In a usage text, a line starting with a blank
// continues the form above, and any other line is a form of its own that gets "jov " in front.
// Each details text ends with a newline, which printHelp relies on for the blank line before the
// example.
const Command commands[] = {
    {"pack", runPack,
     "pack MANIFEST -o ARCHIVE [--script generic|demo] [--no-check] [--format 1|2]\n"
     "       [--compression deflate|lzma] [--solid]",
     "build a payload archive from a manifest",
     "  A refusal names MANIFEST:LINE: and writes nothing. The payload is checked first as\n"
     "  jov check does (--script names the product script, generic by default; --no-check\n"
     "  skips it). --format 2 stores a content that occurs again once, and allows\n"
     "  --compression lzma, and with it --solid: the files of each copy stage in one LZMA\n"
     "  stream. They override the manifest's format, compression and solid lines.\n",
     "jov pack product.manifest -o payload.bin"},
    {"check", runCheck, "check MANIFEST|ARCHIVE|SETUP.exe [--script generic|demo]",
     "check that a product script can install a payload",
     "  One line per fault on stderr, MANIFEST:LINE: where a line is to blame, and exit 1.\n"
     "  Warnings (a property the script does not read, an empty folder stage) alone exit 0.\n",
     "jov check notes.manifest"},
    {"list", runList, "list ARCHIVE|SETUP.exe [--raw]", "show the entries of an archive",
     "  On a terminal: a header row and sizes in KB and MB. --raw, and any output that\n"
     "  is not a terminal: index, stage, stored|deflated|lzma|solid, stored and unpacked bytes\n"
     "  (=N: the data of entry N, stored once), CRC, time (UTC) and name, one entry a line.\n",
     "jov list setup.exe"},
    {"verify", runVerify, "verify ARCHIVE|SETUP.exe [--ca-file CERTS.pem]", "check an archive as the setup does",
     "  Prints OK or what is wrong (exit 1). For a setup program it checks the payload\n"
     "  inside it and, when osslsigncode is installed, its signature; --ca-file adds\n"
     "  trusted certificates for that.\n",
     "jov verify setup.exe"},
    {"extract", runExtract, "extract ARCHIVE|SETUP.exe DIR [--stage N] [--quiet]", "write the files of an archive",
     "  Writes the file and folder entries below DIR with their times and reports the\n"
     "  count and the bytes written (--quiet: nothing). A name leaving DIR writes nothing.\n",
     "jov extract setup.exe unpacked --stage 10"},
    {"make-setup", runMakeSetup,
     "make-setup MANIFEST -o SETUP.exe [--icon FILE.ico] [--program GENERIC.exe] [--no-check]\n"
     "       [--format 1|2] [--compression deflate|lzma] [--solid] [--depfile FILE]\n"
     "       [--sign KEY.pfx [--sign-password-file FILE] [--timestamp URL]]\n"
     "       [--winget DIR --winget-id PUBLISHER.PRODUCT --winget-url URL [--winget-license TEXT]]",
     "pack a manifest into a ready setup program",
     "  Puts the payload into a copy of the prebuilt setup program (default: generic_setup.exe\n"
     "  beside jov, or in ../share/jovsetup from it) as resource OSP 101. Adds JOV_UI.EXE from\n"
     "  beside it to stage 2 when the manifest has none, and checks the payload as jov check\n"
     "  does (--no-check skips it). --format, --compression, --solid as for pack. --icon replaces\n"
     "  the program's icon. --sign signs the result with osslsigncode (SHA-256; the password\n"
     "  is read from its file, never from the command line; --timestamp names an RFC 3161\n"
     "  service). --winget writes a Windows Package Manager manifest (1.10.0) of the finished\n"
     "  setup into DIR. --depfile writes a make rule naming every file the setup was made\n"
     "  from, for build systems. On any failure no output is left.\n",
     "jov make-setup notes.manifest -o notes-setup.exe --icon notes.ico"},
    {"mp3", runMp3, "mp3 decode IN.mp3 -o OUT [--format s16|f32]", "decode an MP3 file with the setup's decoder",
     "  Raw interleaved stereo, 16-bit (s16, default) or 32-bit float (f32).\n",
     "jov mp3 decode click.mp3 -o click.raw"},
    {"album", runAlbum,
     "album make OUT.jov [--title T] [--fade-in N] [--fade-out N] IN.mp3[=TITLE] ...\n"
     "album info ALBUM\n"
     "album decode ALBUM TRACK -o OUT.wav [--raw] [--no-info] [--float] [--from N] [--count N]",
     "make, show and play albums of sounds",
     "  make writes an album from MP3 files, one track each; info shows the chunks and\n"
     "  tracks; decode plays one track through the setup's album reader.\n",
     "jov album make cues.jov --title Cues click.mp3=Click whoosh.mp3=Whoosh"},
    {"log", runLog, "log FILE.jsi", "print the records of an install log",
     "  One record a line, kind=\"value\" or kind=\"value\",\"detail\", as the setup wrote them.\n",
     "jov log \"install/Acme Notes.jsi\""},
};

const char exitCodes[] = "Exit codes: 0 done, 1 refused or failed, 2 wrong usage.\n";

// Exact, case-sensitive match; null when no row has the name, which callers must test.
const Command* findCommand(const char* name) {
    for (const Command& c : commands)
        if (!strcmp(name, c.name)) return &c;
    return nullptr;
}

// Prints a usage text: each form as "jov FORM", the first after "usage: ", the others
// below it; a line that starts with a blank continues the form above it.
void printUsageLines(FILE* to, const char* usage) {
    // "usage: " is seven characters wide, and so are the blanks that replace it after the first
    // line, which keeps the forms aligned.
    const char* lead = "usage: ";
    for (const char* line = usage; *line;) {
        const char* end = strchr(line, '\n');
        // The last line has no newline, so its length runs to the end of the text. The precision
        // in the format below stops the print at length, since the other lines are not terminated
        // there.
        int length = end ? (int)(end - line) : (int)strlen(line);
        // Four blanks stand in for "jov " on a continued form. The second line of pack thus gets 7
        // + 4 blanks before its own 7, putting "[--compression" at column 18, while "album info
        // ALBUM" prints as a new "jov" form.
        fprintf(to, "%s%s%.*s\n", lead, line[0] == ' ' ? "    " : "jov ", length, line);
        lead = "       ";
        // Steps over the newline only where there is one; on the last line the extra step would
        // pass the terminator and the loop would read beyond the text.
        line += length + (end ? 1 : 0);
    }
}

// The stream is the caller's choice: stdout when the overview was asked for, stderr after a
// mistake.
void printOverview(FILE* to) {
    fprintf(to, "usage: jov COMMAND [ARGUMENTS]   (jov help COMMAND for one command)\n\ncommands:\n");
    // The longest name, make-setup, has 10 characters, so a width of 11 plus the blank leaves at
    // least two blanks before each summary.
    for (const Command& c : commands) fprintf(to, "  %-11s %s\n", c.name, c.summary);
    fprintf(to, "\n  jov --version   the versions of jov and of the setup program\n\n%s", exitCodes);
}

// Goes to stdout, since help is printed only on request. The summary's first letter is raised
// through unsigned char because toupper is undefined for negative values other than EOF.
void printHelp(const Command& c) {
    printUsageLines(stdout, c.usage);
    // The summary starts a sentence here; in the overview it follows the command's name.
    printf("\n%c%s.\n%s\nexample:\n  %s\n\n%s", toupper((unsigned char)c.summary[0]), c.summary + 1, c.details,
           c.example, exitCodes);
}

int isHelpOption(const char* a) { return !strcmp(a, "--help") || !strcmp(a, "-h"); }

}  // namespace

// Called by the commands with their own table name. An unknown name skips the usage lines but
// still gets the pointer to help, and the fixed 2 can be returned straight as the exit code.
int commandUsage(const char* name) {
    const Command* c = findCommand(name);
    if (c) printUsageLines(stderr, c->usage);
    fprintf(stderr, "(jov help %s for more)\n", name);
    return 2;
}

// Settles the forms that belong to jov itself first, then looks up the command, and runs it only
// when no help was asked for.
int main(int argc, char** argv) {
    if (argc < 2) {
        printOverview(stderr);
        return 2;
    }
    const char* first = argv[1];
    // Only a bare "help" ends here; "jov help pack" has argc 3 and goes on to the branch below.
    if (isHelpOption(first) || (!strcmp(first, "help") && argc == 2)) {
        printOverview(stdout);
        return 0;
    }
    if (!strcmp(first, "--version")) {
        printf("jov %s\nsetup program: JovSetup %d.%d\n", JOV_PROJECT_VERSION, JOV_SETUP_VERSION_MAJOR,
               JOV_SETUP_VERSION_MINOR);
        return 0;
    }
    if (!strcmp(first, "help")) {
        // argc is at least 3 here because a bare help has already returned, so argv[2] exists for
        // the message too.
        const Command* c = argc == 3 ? findCommand(argv[2]) : nullptr;
        if (!c) {
            fprintf(stderr, "jov help: no command '%s'\n", argv[2]);
            printOverview(stderr);
            return 2;
        }
        printHelp(*c);
        return 0;
    }
    // The lookup comes before the scan for help options, so "jov nosuch --help" is reported as an
    // unknown command with exit code 2.
    const Command* c = findCommand(first);
    if (!c) {
        fprintf(stderr, "jov: unknown command '%s'\n", first);
        printOverview(stderr);
        return 2;
    }
    // A help option anywhere after the command wins before the command sees its arguments, even
    // where it stands as another option's value: "jov pack -o -h" prints the help of pack and
    // writes nothing.
    for (int i = 2; i < argc; i++)
        if (isHelpOption(argv[i])) {
            printHelp(*c);
            return 0;
        }
    // Drops the program name so that the command finds its own name at argv[0]: "jov list a.bin"
    // arrives with argc 2, "list" and "a.bin". The command's answer becomes the exit code
    // unchanged.
    return c->run(argc - 1, argv + 1);
}
