// jov verify ARCHIVE|SETUP.exe [--ca-file CERTS.pem]: the setup's own integrity check,
// naming what fails; for a setup program also what would stop the generic script's
// start-up, and its signature.
#include <inttypes.h>
#include <stdio.h>
#include <string.h>
#include <memory>
#include <string>
#include "generic/generic_settings.h"
#include "payload/archive_names.h"
#include "tools/archive_file.h"
#include "tools/jov_commands.h"
#include "tools/pe/pe_image.h"
#include "tools/progress_line.h"
#include "tools/setup_signature.h"

namespace {

// The stage both product scripts name as the control stage.
enum { SETUP_CONTROL_STAGE = GENERIC_CONTROL_STAGE };

void reportStartupFault(void* path, int32_t, const char* text) {
    fprintf(stderr, "jov verify: %s: the setup stops at start-up: %s\n", static_cast<const char*>(path), text);
}

// The generic script's start-up over the payload, as the setup runs it: 0 when it passes.
int checkStartup(const char* path, const PayloadArchive& archive) {
    std::unique_ptr<GenericSettings> settings(new GenericSettings);
    SettingsFaultSink sink{reportStartupFault, const_cast<char*>(path)};
    return readGenericSettings(archive, settings.get(), &sink) != 0;
}

// Checks the payload first and then, for a setup program, the signature. runVerify loads the file,
// runs checkArchive with a progress line and passes a failed result to reportFault, which names
// the entry and the fault. Both checks feed one exit code, and the signature is looked at even
// when the payload failed, so one run can report both.
int reportFault(const char* path, const PayloadArchive& archive, const ArchiveCheck& check) {
    const char* what = archiveFaultText(check.fault);
    // A negative entry number means the fault belongs to no single entry, so there is no name to
    // look up.
    if (check.entry < 0) {
        fprintf(stderr, "jov verify: %s: %s", path, what);
    } else {
        const char* name = "";
        entryInfo(archive, check.entry, &name, nullptr, nullptr, nullptr);
        fprintf(stderr, "jov verify: %s: entry %" PRId32 " (%s): %s", path, check.entry, name, what);
    }
    // Only these two faults have a pair of CRC values to show.
    if (check.fault == ARCHIVE_BAD_CRC || check.fault == ARCHIVE_BAD_ENTRY_CRC)
        fprintf(stderr, " (recorded %08" PRIx32 ", computed %08" PRIx32 ")", check.storedCrc, check.actualCrc);
    fprintf(stderr, "\n");
    return 1;
}

// The names as the setup judges them before it writes anything: 1 when it refuses one.
int reportNameFault(const char* path, const PayloadArchive& archive) {
    const char* why = nullptr;
    int32_t bad = firstBadEntryName(archive, SETUP_CONTROL_STAGE, &why);
    if (bad < 0) return 0;
    const char* name = "";
    entryInfo(archive, bad, &name, nullptr, nullptr, nullptr);
    fprintf(stderr, "jov verify: %s: entry %" PRId32 " (%s): the setup refuses it as corrupt: %s\n", path, bad, name,
            why);
    return 1;
}

// 0 when the program is unsigned or its signature holds; 1 when it does not.
int reportSignature(const char* path, const ArchiveFile& file, const char* caFile) {
    PeImage image;
    std::string detail;
    if (readPeImage(file.bytes, file.size, &image, &detail)) return 1;
    // A certificate directory of size 0 means the program carries no signature, which is not a
    // failure.
    if (!peDirectorySize(image, PE_DIRECTORY_CERTIFICATES)) {
        printf("%s: not signed\n", path);
        return 0;
    }
    // A signature that cannot be checked for lack of the tool also answers 0; every result other
    // than these two cases fails.
    switch (checkSignature(path, caFile, &detail)) {
    case SIGNATURE_VALID: printf("%s: signature verified\n", path); return 0;
    case SIGNATURE_NO_TOOL: printf("%s: signed (osslsigncode is not installed to check it)\n", path); return 0;
    default: fprintf(stderr, "jov verify: %s: the signature does not verify: %s\n", path, detail.c_str()); return 1;
    }
}

}  // namespace

int runVerify(int argc, char** argv) {
    const char* path = nullptr;
    const char* caFile = nullptr;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--ca-file") && i + 1 < argc && !caFile) caFile = argv[++i];
        else if (!path && argv[i][0] != '-') path = argv[i];
        else return commandUsage("verify");
    }
    if (!path) return commandUsage("verify");
    ArchiveFile file;
    if (loadArchiveFile("verify", path, &file)) return 1;
    const PayloadArchive& archive = file.archive;
    ArchiveCheck check;
    ProgressLine line;
    startProgress(&line, "verify", file.archiveSize);
    ProgressSink sink = {reportProgress, &line};
    int passed = checkArchive(archive, &sink, &check);
    endProgress(&line);
    int status = passed ? 0 : reportFault(path, archive, check);
    if (passed && reportNameFault(path, archive)) status = 1, passed = 0;
    if (passed && file.isProgram && checkStartup(path, archive)) status = 1, passed = 0;
    if (passed) printf("%s: OK (%" PRId32 " entries)\n", path, countEntries(archive, -1));
    if (file.isProgram && reportSignature(path, file, caFile)) status = 1;
    closeArchiveFile(&file);
    return status;
}
