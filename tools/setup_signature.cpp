/*
 * Builds osslsigncode command lines, runs them with runProgram and turns status and output into an
 * answer. Signing and checking both take status 0 as success and tell a tool that could not be
 * started from one that failed. Only in the latter case does reason boil the collected output down
 * to a short text.
 */
#include "tools/setup_signature.h"
#include <stdio.h>
#include <vector>
#include "tools/run_program.h"

namespace {

const char tool[] = "osslsigncode";

// What osslsigncode says went wrong: its digest mismatch or "Error:" lines, else its
// first line that says what failed (not the bare closing "Failed"), else its last line.
std::string reason(const std::string& output) {
    std::string named, failed, last;
    size_t from = 0;
    while (from < output.size()) {
        size_t end = output.find('\n', from);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(from, end - from);
        from = end + 1;
        size_t first = line.find_first_not_of(" \t\r");
        // Blank lines are skipped, so last ends up as the last line with text in it.
        if (first == std::string::npos) continue;
        line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
        last = line;
        if (line.find("MISMATCH") != std::string::npos || line.compare(0, 6, "Error:") == 0)
            named += (named.empty() ? "" : "; ") + line;
        else if (failed.empty() && line != "Failed" && line.find("ailed") != std::string::npos)
            failed = line;
    }
    // Output without any text gives an empty reason.
    return !named.empty() ? named : !failed.empty() ? failed : last;
}

}  // namespace

int signProgram(const char* in, const char* out, const SignRequest& request, std::string* error) {
    std::vector<std::string> argv = {tool, "sign", "-pkcs12", request.keyFile, "-h", "sha256"};
    // The password stays in its file: it never shows in a process list.
    if (request.passwordFile) argv.insert(argv.end(), {"-readpass", request.passwordFile});
    if (request.timestampUrl) argv.insert(argv.end(), {"-ts", request.timestampUrl});
    argv.insert(argv.end(), {"-in", in, "-out", out});
    std::string output;
    int status = runProgram(argv, &output);
    if (status == 0) return 0;
    // Nothing half-written may stay under the output name. This also runs when the tool could not
    // be started.
    remove(out);
    *error = status == PROGRAM_NOT_FOUND ? std::string("cannot sign: osslsigncode is not installed")
                                         : "signing failed: " + reason(output);
    return 1;
}

// detail is set only with SIGNATURE_INVALID; the other two answers leave it as it was.
int checkSignature(const char* path, const char* caFile, std::string* detail) {
    std::vector<std::string> argv = {tool, "verify", "-in", path};
    if (caFile) argv.insert(argv.end(), {"-CAfile", caFile});
    std::string output;
    int status = runProgram(argv, &output);
    if (status == PROGRAM_NOT_FOUND) return SIGNATURE_NO_TOOL;
    if (status == 0) return SIGNATURE_VALID;
    *detail = reason(output);
    return SIGNATURE_INVALID;
}
