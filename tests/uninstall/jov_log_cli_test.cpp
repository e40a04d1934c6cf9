// jov log: prints a log's records one per line and refuses what is not a log.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include "log_fixture.h"

namespace {

// status is the exit code, or -1 when the command could not be started or did not exit normally;
// out holds both output streams.
struct JovRun {
    int status;
    std::string out;
};

// The shell splits args, so a path in it must hold no spaces. Output is read to its end before
// pclose, as a child blocked on a full pipe would never exit.
JovRun runJov(const std::string& args) {
    std::string command = std::string(JOV_TOOL) + " " + args + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    JovRun run{-1, ""};
    if (!p) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) run.out.append(buffer, n);
    int status = pclose(p);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// mkstemp replaces the X's in path, so each call gets a new file; the caller removes it.
std::string writeTemp(const std::string& bytes) {
    char path[] = "/tmp/jov_log_cliXXXXXX";
    int fd = mkstemp(path);
    FILE* f = fdopen(fd, "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return path;
}

TEST(JovLog, PrintsEachRecordOnItsOwnLine) {
    std::string path = writeTemp(scrambled(logText({{"CD", "C:\\Jov Demo", "c"}, {"FNF", "C:\\Jov Demo\\a b.txt", nullptr}})));
    JovRun run = runJov("log " + path);
    EXPECT_EQ(0, run.status);
    // The log ends its records with CR LF but the tool prints a line feed, and a record without a
    // detail shows no comma.
    EXPECT_EQ("JovSetupInstallLog=\"1\",\"0\"\n"
              "Name=\"Jov Demo\"\n"
              "Version=\"1.2.3\"\n"
              "Datestamp=\"18 Dec 2026 15:30:00\"\n"
              "CD=\"C:\\Jov Demo\",\"c\"\n"
              "FNF=\"C:\\Jov Demo\\a b.txt\"\n",
              run.out);
    remove(path.c_str());
}

TEST(JovLog, RefusesWhatIsNotALogWithTheReason) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"unscrambled text", logText({}), "it is not an install log"},
        {"a cut record", scrambled(logText({}) + "WF=\"C:\\x"), "it is cut short (line 5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = writeTemp(c.bytes);
        JovRun run = runJov("log " + path);
        EXPECT_EQ(1, run.status);
        EXPECT_NE(std::string::npos, run.out.find(c.message)) << run.out;
        remove(path.c_str());
    }
    JovRun missing = runJov("log /nonexistent/x.jsi");
    EXPECT_EQ(1, missing.status);
    EXPECT_NE(std::string::npos, missing.out.find("cannot read /nonexistent/x.jsi: No such file or directory")) << missing.out;
    // Status 2 marks a wrong number of arguments, 1 a log that cannot be read or parsed.
    EXPECT_EQ(2, runJov("log").status);
    EXPECT_EQ(2, runJov("log a b").status);
}

}  // namespace
