// The jov command line as release engineers meet it: help, versions, exit codes and
// first lines; the progress line on a terminal and plain lines elsewhere; list and
// extract reports.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fstream>
#include <string>
#include <vector>
#include "common/little_endian.h"
#include "tests/payload/jov_run.h"
#include "tests/tools/small_pe.h"
#include "payload/payload_writer.h"
#include "tools/pe/setup_payload.h"

namespace {

// What jov wrote to standard output and error, kept apart.
struct JovStreams {
    // The exit code of the run, or 128 when it did not exit normally, which matches none of the
    // codes 0, 1 and 2 the tests expect.
    int status;
    std::string out, err;
};

// Each test gets a directory of its own with the same inputs, and each jov run starts there, so
// the relative names in the tables resolve inside it and nothing carries over between tests.
struct JovCommandLine : ::testing::Test {
    // Goes unquoted into the shell commands below, so it must hold no spaces or shell characters.
    std::string dir;
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/jov-command-line-XXXXXX";
        // On failure SetUp returns with dir still empty. TearDown runs all the same, and its rm
        // then has no operand and removes nothing.
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir = pattern;
        // 3 << 20 is 3145728 bytes, the size the list and extract tests look for. One repeated
        // byte packs down to a few KB. The temporary stream closes at the end of the statement, so
        // the file is complete before jov reads it.
        std::ofstream(dir + "/big.bin", std::ios::binary) << std::string(3 << 20, 'b');
        std::ofstream(dir + "/small.txt") << "hello";
        // Covers a property, two files and a folder, at stages 0, 10 and 20. The doubled backslash
        // puts a single one in the manifest, and extract must turn it into the subdirectory Data.
        std::ofstream(dir + "/m.txt") << "property 0 ?Desc = Acme Notes\n"
                                         "file 10 Data\\big.bin = big.bin\n"
                                         "file 10 small.txt = small.txt\n"
                                         "folder 20 Notes\n";
    }
    void TearDown() override { system(("rm -rf " + dir).c_str()); }

    // Runs jov with arguments from dir, standard output and error apart.
    JovStreams jov(const std::string& arguments, const std::string& environment = "") {
        // The environment text stands directly before the tool, so an assignment such as
        // PATH=/nonexistent holds for jov alone and not for the shell or cd. Both output files are
        // overwritten by the next run, so they are read back before returning.
        std::string command = "cd " + dir + " && " + environment + " " + JOV_TOOL + " " + arguments +
                              " >" + dir + "/out.txt 2>" + dir + "/err.txt </dev/null";
        // system returns a wait status, not an exit code, hence the macros on the next line.
        int status = system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : 128, readFile(dir + "/out.txt"), readFile(dir + "/err.txt")};
    }
    // Runs jov under a pseudo-terminal (script): everything it wrote, together.
    std::string onTerminal(const std::string& arguments) {
        // script gives jov a terminal while its own output goes to a file; -e passes on jov's exit
        // code and -q drops script's own messages. The command sits in single quotes, so arguments
        // must not contain one. JOV_PROGRESS_AFTER=0 is inherited through script and makes
        // progress show even for work this short.
        std::string command = "cd " + dir + " && JOV_PROGRESS_AFTER=0 script -qec '" + JOV_TOOL + " " + arguments +
                              "' /dev/null >" + dir + "/tty.txt 2>&1 </dev/null";
        EXPECT_EQ(0, system(command.c_str())) << arguments;
        return readFile(dir + "/tty.txt");
    }
};

// Text without a newline comes back whole, since substr cuts a length of npos at the end.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST_F(JovCommandLine, ExitCodesAndFirstLines) {
    // stream names the output to look at, "out" or "err". first is only a prefix of its first
    // line, so a row may give a shortened usage text.
    struct Case { const char* arguments; int status; const char* stream; const char* first; };
    const Case cases[] = {
        {"", 2, "err", "usage: jov COMMAND [ARGUMENTS]"},
        {"--help", 0, "out", "usage: jov COMMAND [ARGUMENTS]"},
        {"help", 0, "out", "usage: jov COMMAND [ARGUMENTS]"},
        {"help pack", 0, "out", "usage: jov pack MANIFEST -o ARCHIVE"},
        {"help make-setup", 0, "out", "usage: jov make-setup MANIFEST -o SETUP.exe [--icon FILE.ico] [--program GENERIC.exe]"},
        {"help nothing", 2, "err", "jov help: no command 'nothing'"},
        {"pack --help", 0, "out", "usage: jov pack MANIFEST -o ARCHIVE"},
        {"list --help", 0, "out", "usage: jov list ARCHIVE|SETUP.exe [--raw]"},
        {"album make -h", 0, "out", "usage: jov album make OUT.jov [--title T] [--fade-in N] [--fade-out N] IN.mp3[=TITLE] ..."},
        {"--version", 0, "out", "jov 1.4.0"},
        {"unpack a.bin", 2, "err", "jov: unknown command 'unpack'"},
        {"pack m.txt", 2, "err", "usage: jov pack MANIFEST -o ARCHIVE"},
        {"list", 2, "err", "usage: jov list ARCHIVE|SETUP.exe [--raw]"},
        {"verify a.bin b.bin", 2, "err", "usage: jov verify ARCHIVE|SETUP.exe [--ca-file CERTS.pem]"},
        {"make-setup m.txt", 2, "err", "usage: jov make-setup MANIFEST -o SETUP.exe [--icon FILE.ico] [--program GENERIC.exe]"},
        {"make-setup m.txt -o s.exe --timestamp http://x", 2, "err", "usage: jov make-setup"},
        {"make-setup m.txt -o s.exe --depfile", 2, "err", "usage: jov make-setup"},
        {"list missing.bin", 1, "err", "jov list: cannot read missing.bin: No such file or directory"},
        {"list .", 1, "err", "jov list: cannot read .: Is a directory"},
        {"verify small.txt", 1, "err", "jov verify: small.txt: bad magic: not a payload archive"},
        {"pack m.txt --no-check -o no/such/a.bin", 1, "err", "jov pack: cannot write no/such/a.bin.partial: No such file or directory"},
        {"pack missing.txt -o a.bin", 1, "err", "jov pack: missing.txt: cannot read the manifest: No such file or directory"},
        {"make-setup m.txt -o s.exe --program small.txt", 1, "err", "jov make-setup: small.txt: not a Windows executable (no MZ header)"},
        {"make-setup m.txt -o s.exe --program none.exe", 1, "err", "jov make-setup: cannot read none.exe: No such file or directory (the setup program; see --program)"},
        {"log missing.jsi", 1, "err", "jov log: cannot read missing.jsi: No such file or directory"},
        {"album info missing.jov", 1, "err", "jov album info: cannot read missing.jov: No such file or directory"},
        {"album make out.jov missing.mp3", 1, "err", "jov album make: missing.mp3: cannot read the file: No such file or directory"},
    };
    for (const Case& c : cases) {
        JovStreams run = jov(c.arguments);
        EXPECT_EQ(c.status, run.status) << c.arguments;
        // The std::string is needed to compare the characters; two const char pointers would
        // compare addresses.
        const std::string& text = std::string(c.stream) == "out" ? run.out : run.err;
        // Position 0 means the line begins with the text. Text found further along, or not at all
        // (npos), fails.
        EXPECT_EQ(0u, firstLine(text).find(c.first)) << c.arguments << "\n" << text;
    }
    // Every command's help has an example and the exit codes.
    for (const char* command : {"pack", "list", "verify", "extract", "make-setup", "mp3", "album", "log"}) {
        JovStreams run = jov(std::string("help ") + command);
        EXPECT_NE(std::string::npos, run.out.find("example:\n  jov ")) << command;
        EXPECT_NE(std::string::npos, run.out.find("Exit codes: 0 done, 1 refused or failed, 2 wrong usage.")) << command;
    }
    EXPECT_NE(std::string::npos, jov("--version").out.find("setup program: JovSetup 1.4\n"));
}

TEST_F(JovCommandLine, ProgressOnATerminalAndPlainLinesInALog) {
    // Work shorter than the first second shows nothing.
    JovStreams quick = jov("pack m.txt --no-check -o a.bin");
    // Stops here on failure because the verify row below reads a.bin.
    ASSERT_EQ(0, quick.status) << quick.err;
    EXPECT_EQ("", quick.err);
    // Piped, as in a build log: whole lines without carriage returns.
    for (const char* arguments : {"pack m.txt --no-check -o p.bin", "check m.txt", "verify a.bin"}) {
        JovStreams piped = jov(arguments, "JOV_PROGRESS_AFTER=0");
        std::string line = firstLine(piped.err);
        // The first four letters of the command must open the line: "pack", "chec" or "veri".
        EXPECT_EQ(0u, line.find(firstLine(arguments).substr(0, 4))) << arguments << ": " << piped.err;
        EXPECT_NE(std::string::npos, line.find(" MB/s")) << line;
        EXPECT_EQ(std::string::npos, piped.err.find('\r')) << piped.err;
        // back() must not be called on an empty string; the 0 makes silent runs fail the
        // comparison instead.
        EXPECT_EQ('\n', piped.err.empty() ? 0 : piped.err.back()) << piped.err;
    }

    struct Case { const char* arguments; const char* line; };
    // The order matters: pack writes the b.bin that verify and extract then read.
    const Case cases[] = {
        {"pack m.txt --no-check -o b.bin", "\rpack: "},
        {"verify b.bin", "\rverify: "},
        {"extract b.bin out", "\rextract: "},
    };
    for (const Case& c : cases) {
        std::string shown = onTerminal(c.arguments);
        size_t at = shown.find(c.line);
        // Must stop the test when nothing is found, as npos + 1 would wrap to 0 below and some
        // other text would be examined.
        ASSERT_NE(std::string::npos, at) << c.arguments << ": " << shown;
        // Takes the first progress update alone, from after its carriage return up to the next
        // one. With returns at 0 and 12 that is 11 characters from position 1. If no other return
        // follows, substr stops at the end of the text.
        std::string line = shown.substr(at + 1, shown.find('\r', at + 1) - at - 1);
        EXPECT_NE(std::string::npos, line.find(" MB")) << line;
        EXPECT_NE(std::string::npos, line.find(" MB/s")) << line;
    }
}

TEST_F(JovCommandLine, ListShowsAHeaderOnATerminalAndExtractReports) {
    ASSERT_EQ(0, jov("pack m.txt --no-check -o a.bin").status);
    std::string shown = onTerminal("list a.bin");
    EXPECT_EQ(0u, shown.find("   # stage kind         stored   unpacked crc      time (UTC)          name")) << shown;
    // On a terminal sizes are scaled, 3145728 / 1048576 = 3.00 MB; with --raw the same entry shows
    // its plain byte count.
    EXPECT_NE(std::string::npos, shown.find(" deflated    3.03 KB    3.00 MB ")) << shown;
    std::string raw = onTerminal("list --raw a.bin");
    EXPECT_EQ(0u, raw.find("   0     0 stored")) << raw;
    EXPECT_NE(std::string::npos, raw.find("    3145728 ")) << raw;
    // Piped output stays machine-readable without being asked.
    EXPECT_EQ(0u, jov("list a.bin").out.find("   0     0 stored"));

    JovStreams extract = jov("extract a.bin out");
    EXPECT_EQ(0, extract.status) << extract.err;
    // 3145728 bytes of big.bin plus the 5 of "hello". The property entry counts as neither file
    // nor folder.
    EXPECT_EQ("out: 2 files (3145733 bytes) and 1 folder written\n", extract.out);
    JovStreams quiet = jov("extract a.bin quiet --quiet");
    EXPECT_EQ(0, quiet.status);
    EXPECT_EQ("", quiet.out);
    struct stat info;
    EXPECT_EQ(0, stat((dir + "/quiet/Data/big.bin").c_str(), &info));
}

// A setup program whose payload passes the integrity check but would stop the generic
// script's start-up is refused by verify, which names the property; a bare archive is
// checked for its integrity alone.
TEST_F(JovCommandLine, VerifyRefusesASetupProgramItsStartUpWouldStopAt) {
    const struct {
        const char* what;
        std::vector<PackEntry> entries;
        // The end of the message on standard error, compared together with its newline, so nothing
        // may follow it on the line.
        const char* fault;
    } cases[] = {
        {"no maker", {textEntry(0, "?Desc", "Acme Notes"), textEntry(0, "?MainEXE", "Notes")}, "?Company is missing"},
        {"a version that is no number",
         {textEntry(0, "?Company", "Acme"), textEntry(0, "?Desc", "Acme Notes"), textEntry(0, "?MainEXE", "Notes"),
          textEntry(0, "?Major", "one")},
         "?Major: 'one' is not a number from 0 to 4294967295"},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> archive, program;
        std::string error;
        ASSERT_EQ(0, buildArchive(c.entries, &archive, &error));
        std::ofstream(dir + "/bare.bin", std::ios::binary).write((const char*)archive.data(), archive.size());
        SmallPe pe = makeSmallPe(0);
        PeImage image;
        std::vector<PeResource> resources;
        // The list starts empty instead of being read from the small program, so the payload is
        // the one resource handed to rewriteResources.
        putSetupPayload(&resources, archive);
        ASSERT_EQ(0, readPeImage(pe.bytes.data(), pe.bytes.size(), &image, &error));
        ASSERT_EQ(0, rewriteResources(image, resources, SETUP_FILE_ALIGNMENT, &program, &error)) << error;
        std::ofstream(dir + "/broken.exe", std::ios::binary).write((const char*)program.data(), program.size());
        JovStreams run = jov("verify broken.exe");
        EXPECT_EQ(1, run.status) << c.what;
        EXPECT_NE(std::string::npos, run.err.find(std::string("jov verify: broken.exe: the setup stops at start-up: ") +
                                                  c.fault + "\n"))
            << c.what << "\n" << run.err;
        // The same archive passes on its own, which shows that the refusal above comes from the
        // start-up check and not from damaged data.
        EXPECT_EQ(0, jov("verify bare.bin").status) << c.what;
    }
}

TEST_F(JovCommandLine, VerifyReportsTheSignatureOfASetupProgram) {
    std::vector<unsigned char> archive;
    std::string error;
    // Holds the properties whose absence or bad value would stop start-up, so that verify gets as
    // far as the signature. These four entries are the "4 entries" reported below.
    ASSERT_EQ(0, buildArchive({textEntry(0, "?Company", "Acme"), textEntry(0, "?Desc", "Acme Notes"),
                               textEntry(0, "?MainEXE", "Notes"), textEntry(20, "Notes", "")},
                              &archive, &error));
    SmallPe pe = makeSmallPe(0);
    PeImage image;
    std::vector<PeResource> resources;
    putSetupPayload(&resources, archive);
    std::vector<unsigned char> program;
    ASSERT_EQ(0, readPeImage(pe.bytes.data(), pe.bytes.size(), &image, &error));
    ASSERT_EQ(0, rewriteResources(image, resources, SETUP_FILE_ALIGNMENT, &program, &error)) << error;
    std::ofstream(dir + "/plain.exe", std::ios::binary).write((const char*)program.data(), program.size());
    // The same program with a certificate table at its end that no signature check accepts.
    const size_t certificates = 0x44 + 20 + 96 + 8 * 4;
    // This entry holds a file offset, not a memory address. It must be taken before the insert
    // below, while the program's size is still the place where the table will begin.
    writeLe32(&program[certificates], (uint32_t)program.size());
    writeLe32(&program[certificates + 4], 16);
    // One certificate record: length 16, revision 0x0200, type 2 (PKCS signed data), then 8 bytes
    // that are no signature. The length covers its own 8-byte header and equals the size written
    // to the directory.
    program.insert(program.end(), {16, 0, 0, 0, 0, 2, 2, 0, 'n', 'o', 't', ' ', 's', 'i', 'g', 'n'});
    std::ofstream(dir + "/signed.exe", std::ios::binary).write((const char*)program.data(), program.size());

    JovStreams plain = jov("verify plain.exe");
    EXPECT_EQ(0, plain.status) << plain.err;
    EXPECT_EQ("plain.exe: OK (4 entries)\nplain.exe: not signed\n", plain.out);
    // Relies on osslsigncode being on the PATH; without it jov takes the path tested last and
    // returns 0.
    JovStreams bad = jov("verify signed.exe");
    EXPECT_EQ(1, bad.status);
    EXPECT_EQ(0u, bad.err.find("jov verify: signed.exe: the signature does not verify: ")) << bad.err;
    // An empty search path hides osslsigncode. A signature that could not be checked is reported
    // but does not fail the run.
    JovStreams noTool = jov("verify signed.exe", "PATH=/nonexistent");
    EXPECT_EQ(0, noTool.status) << noTool.err;
    EXPECT_NE(std::string::npos, noTool.out.find("signed.exe: signed (osslsigncode is not installed to check it)"));
}

}  // namespace
