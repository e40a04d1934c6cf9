/*
 * Runs the tool through the shell and collects its output until it ends, with small file helpers
 * that prepare its input and look at its results.
 */
#include "tests/payload/jov_run.h"
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fstream>
#include <iterator>

JovRun jov(const std::string& arguments) {
    JovRun run;
    FILE* p = popen((std::string(JOV_TOOL) + " " + arguments + " 2>&1").c_str(), "r");
    char chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, p)) > 0;) run.output.append(chunk, n);
    int status = pclose(p);
    // A tool killed by a signal has no exit status; 128 keeps a crash from passing for an expected
    // 0, 1 or 2.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return run;
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}
