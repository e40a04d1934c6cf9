// jov make-setup MANIFEST -o SETUP.exe [--icon FILE.ico] [--program GENERIC.exe] [--no-check]
//                [--format 1|2] [--compression deflate|lzma] [--solid] [--depfile FILE] [--sign KEY.pfx [--sign-password-file FILE] [--timestamp URL]]
// Packs and checks the manifest and writes a copy of the prebuilt setup program with the payload
// as resource OSP 101: no compiler or resource compiler is needed.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include "common/ascii_case.h"
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>
#include "payload/pack_manifest.h"
#include "payload/payload_reader.h"
#include "generic/payload_check.h"
#include "tools/file_bytes.h"
#include "tools/jov_commands.h"
#include "tools/payload_check_report.h"
#include "tools/pe/icon_group.h"
#include "tools/pe/setup_payload.h"
#include "tools/archive_file.h"
#include "tools/packed_manifest.h"
#include "common/little_endian.h"
#include "tools/setup_signature.h"
#include "tools/winget_manifest.h"

namespace {

const char setupProgramName[] = "generic_setup.exe";
const char uninstallerName[] = "JOV_UI.EXE";
enum { CONTROL_STAGE = 2 };  // the product scripts' control stage

struct Options {
    const char* manifest = nullptr;
    const char* output = nullptr;
    const char* icon = nullptr;
    const char* program = nullptr;
    const char* depfile = nullptr;
    SignRequest sign = {nullptr, nullptr, nullptr};
    WingetRequest winget = {nullptr, nullptr, nullptr, "Proprietary"};
    int wingetLicence = 0;
    int checked = 1;
    PackOptions pack = noPackOptions;
};

int parseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; i++) {
        int taken = takePackOption("make-setup", argc, argv, &i, &o->pack);
        if (taken < 0) return 1;
        if (taken) continue;
        const char* a = argv[i];
        const char** value = !strcmp(a, "-o")                     ? &o->output
                             : !strcmp(a, "--icon")               ? &o->icon
                             : !strcmp(a, "--program")            ? &o->program
                             : !strcmp(a, "--depfile")            ? &o->depfile
                             : !strcmp(a, "--sign")               ? &o->sign.keyFile
                             : !strcmp(a, "--sign-password-file") ? &o->sign.passwordFile
                             : !strcmp(a, "--timestamp")          ? &o->sign.timestampUrl
                             : !strcmp(a, "--winget")             ? &o->winget.folder
                             : !strcmp(a, "--winget-id")          ? &o->winget.identifier
                             : !strcmp(a, "--winget-url")         ? &o->winget.url
                                                                  : nullptr;
        if (!strcmp(a, "--winget-license") && i + 1 < argc && !o->wingetLicence) {
            o->winget.license = argv[++i];
            o->wingetLicence = 1;
            continue;
        }
        if (!strcmp(a, "--no-check")) o->checked = 0;
        else if (value && i + 1 < argc && !*value) *value = argv[++i];
        else if (!value && a[0] != '-' && !o->manifest) o->manifest = a;
        else return 1;
    }
    int signingWithoutKey = !o->sign.keyFile && (o->sign.passwordFile || o->sign.timestampUrl);
    int wingetParts = !!o->winget.folder + !!o->winget.identifier + !!o->winget.url;
    int wingetHalf = (wingetParts != 0 && wingetParts != 3) || (o->wingetLicence && !wingetParts);
    return !o->manifest || !o->output || signingWithoutKey || wingetHalf;
}

// The folder of the prebuilt programs: beside jov in a build tree, ../share/jovsetup/
// from it where a package installed it (bin/jov). Found from jov's own place, so that an
// installed tree works wherever it was put.
std::string programFolder() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    path[n] = '\0';
    char* slash = strrchr(path, '/');
    std::string beside = slash ? std::string(path, slash + 1) : std::string();
    std::string installed = beside + "../share/jovsetup/";
    struct stat info;
    int here = stat((beside + setupProgramName).c_str(), &info) == 0;
    return here || stat((installed + setupProgramName).c_str(), &info) != 0 ? beside : installed;
}

// A name as make reads it in a rule: blanks, '#' and '\' before them escaped, '$' doubled.
std::string makeEscaped(const std::string& path) {
    std::string out;
    for (size_t i = 0; i < path.size(); i++) {
        char c = path[i];
        if (c == '$') out += '$';
        else if (c == ' ' || c == '\t' || c == '#') out += '\\';
        else if (c == '\\') {
            // Backslashes stand for themselves, except before what is escaped: doubled then.
            size_t next = path.find_first_not_of('\\', i);
            if (next != std::string::npos && (path[next] == ' ' || path[next] == '\t' || path[next] == '#')) out += '\\';
        }
        out += c;
    }
    return out;
}

// What the setup was made from, as a make rule for the build system that made it: a
// changed payload file, manifest, program or icon then makes it again.
int writeDepfile(const Options& o, const std::string& programPath, const std::vector<PackEntry>& entries,
                 std::string* error) {
    std::string rule = makeEscaped(o.output) + ":";
    std::vector<std::string> inputs = {o.manifest, programPath};
    if (o.icon) inputs.push_back(o.icon);
    for (const PackEntry& e : entries)
        if (!e.source.empty()) inputs.push_back(e.source);
    for (const std::string& input : inputs) {
        if (input.find('\n') != std::string::npos) return *error = "a file name with a line break cannot go into --depfile", 1;
        rule += " \\\n  " + makeEscaped(input);
    }
    rule += "\n";
    return writeOutputFile(o.depfile, (const unsigned char*)rule.data(), rule.size(), error);
}

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A setup registers JOV_UI.EXE as the product's uninstaller: without one in the control
// stage the product could not be removed, so the one beside the setup program is added.
int addUninstaller(std::vector<PackEntry>* entries, const std::string& programFolder, std::string* error) {
    for (const PackEntry& e : *entries)
        if (e.stage == CONTROL_STAGE && !compareIgnoringCase(e.name.c_str(), uninstallerName)) return 0;
    PackEntry entry;
    entry.stage = CONTROL_STAGE;
    entry.name = uninstallerName;
    entry.mayDeflate = 1;
    std::string path = programFolder + uninstallerName;
    if (setPackSource(path, &entry)) {
        *error = "the manifest has no " + std::string(uninstallerName) + " in stage 2, and " + path +
                 " cannot be read: " + strerror(errno);
        return 1;
    }
    entries->push_back(std::move(entry));
    printf("added %s (the project's uninstaller) to stage 2\n", path.c_str());
    return 0;
}

// The uninstaller lands in the Windows folder: a signed setup carries it signed too,
// signed before it is packed. Its file time stays that of its source.
// The signed copy lies at *signedCopy until the payload is packed; *source is the file it
// was signed from.
int signUninstaller(std::vector<PackEntry>* entries, const std::string& output, const SignRequest& request,
                    std::string* signedCopy, std::string* source, std::string* error) {
    for (PackEntry& e : *entries) {
        if (e.stage != CONTROL_STAGE || compareIgnoringCase(e.name.c_str(), uninstallerName)) continue;
        *signedCopy = output + ".uninstaller.signed.partial";
        *source = e.source;
        int failed = signProgram(e.source.c_str(), signedCopy->c_str(), request, error);
        if (failed) {
            remove(signedCopy->c_str());
            *error = std::string(uninstallerName) + ": " + *error;
            return 1;
        }
        uint64_t fileTime = e.fileTime;
        failed = setPackSource(*signedCopy, &e);
        if (failed) *error = *signedCopy + ": cannot read the signed uninstaller: " + strerror(errno);
        e.fileTime = fileTime;
        return failed;
    }
    return 0;
}

int fail(const std::string& message) {
    fprintf(stderr, "jov make-setup: %s\n", message.c_str());
    return 1;
}

int writeAll(int fd, const unsigned char* bytes, size_t size, PeChecksum* sum) {
    addToPeChecksum(sum, bytes, size);
    for (size_t done = 0; done < size;) {
        ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0 ? (errno = ENOSPC, 1) : 1;
        done += (size_t)n;
    }
    return 0;
}

// Writes the laid-out program with the payload, read from the archive's file, in its gap
// and the checksum over all of it, into a new file at path. 0, or 1 with error set and
// nothing left at path.
int writeSetupFile(const std::string& path, const PeImage& image, const std::vector<unsigned char>& setup,
                   const PeGap& gap, const ArchiveFile& payload, std::string* error) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return *error = "cannot write " + path + ": " + strerror(errno), 1;
    uint32_t checksumAt = image.optionalAt + PE_OPT_CHECKSUM;
    PeChecksum sum = startPeChecksum(checksumAt);
    int failed = writeAll(fd, setup.data(), gap.at, &sum);
    std::vector<unsigned char> piece(1 << 20);
    for (uint32_t done = 0; !failed && done < gap.size;) {
        uint32_t length = gap.size - done < piece.size() ? gap.size - done : (uint32_t)piece.size();
        ssize_t n = pread(payload.fd, piece.data(), length, (off_t)done);
        if (n < 0 && errno == EINTR) continue;
        failed = n <= 0 || writeAll(fd, piece.data(), (size_t)n, &sum);
        if (n == 0) errno = EIO;
        done += n > 0 ? (uint32_t)n : 0;
    }
    if (!failed) failed = writeAll(fd, setup.data() + gap.at, setup.size() - gap.at, &sum);
    unsigned char field[4];
    writeLe32(field, endPeChecksum(sum));
    if (!failed) failed = pwrite(fd, field, sizeof field, checksumAt) != (ssize_t)sizeof field;
    int saved = errno;
    if (close(fd) != 0 && !failed) failed = 1, saved = errno;
    if (!failed) return 0;
    unlink(path.c_str());
    return *error = "cannot write " + path + ": " + strerror(saved), 1;
}

}  // namespace

int runMakeSetup(int argc, char** argv) {
    Options o;
    if (parseOptions(argc, argv, &o)) return commandUsage("make-setup");
    std::string error;
    if (o.winget.folder && wingetRequestFault(o.winget, &error)) return fail(error);
    std::string programPath = o.program ? o.program : programFolder() + setupProgramName;
    std::vector<unsigned char> program, icon;
    if (readFileBytes(programPath, &program, &error)) return fail(error + " (the setup program; see --program)");
    PeImage image;
    std::vector<PeResource> resources;
    if (readPeImage(program.data(), program.size(), &image, &error) ||
        readPeResources(image, &resources, &error))
        return fail(programPath + ": " + error);
    if (o.icon && readFileBytes(o.icon, &icon, &error)) return fail(error);
    if (o.icon && replaceIconGroup(image, &resources, icon.data(), icon.size(), &error))
        return fail(std::string(o.icon) + ": " + error);

    std::vector<PackEntry> entries;
    std::vector<int> lines;
    PackOptions pack = plainPackOptions;
    if (loadManifest(o.manifest, &entries, &error, &lines, &pack) ||
        addUninstaller(&entries, folderOf(programPath), &error))
        return fail(error);
    // The payload is packed into a file of its own beside the output, then copied into the
    // setup's gap: memory stays small whatever its size.
    std::string output = o.output;
    std::string folder = folderOf(output);
    int scratch;
    if (createScratchFile(folder.empty() ? "." : folder, &scratch, &error)) return fail(error);
    // Signed before it is packed; the signed copy is packed from where it lies, then goes.
    std::string signedUninstaller, uninstallerSource;
    if (o.sign.keyFile && signUninstaller(&entries, o.output, o.sign, &signedUninstaller, &uninstallerSource, &error)) {
        close(scratch);
        return fail(error);
    }
    // The prebuilt program carries the generic script: refuse what it cannot install.
    ArchiveFile payload;
    int refused = packAndCheck("make-setup", o.manifest, entries, lines, overPackOptions(pack, o.pack), scratch,
                               o.checked ? CHECK_SCRIPT_GENERIC : -1, &payload);
    if (!signedUninstaller.empty()) {
        remove(signedUninstaller.c_str());
        for (PackEntry& e : entries)
            if (e.source == signedUninstaller) e.source = uninstallerSource;  // what the depfile names
    }
    if (refused) return 1;
    uint32_t payloadSize = payload.archiveSize;
    putOutsideSetupPayload(&resources, payloadSize);
    std::vector<unsigned char> setup;
    PeGap gap = {0, 0};
    int failed = rewriteResources(image, resources, SETUP_FILE_ALIGNMENT, &setup, &error, &gap);
    if (failed) error = programPath + ": " + error;
    std::string unsignedCopy = o.sign.keyFile ? output + ".unsigned.partial" : output + ".partial";
    if (!failed) failed = writeSetupFile(unsignedCopy, image, setup, gap, payload, &error);
    closeArchiveFile(&payload);
    if (failed) return fail(error);
    if (!o.sign.keyFile) {
        if (moveIntoPlace(unsignedCopy, output, &error)) return fail(error);
    } else {
        // Signed last, over the final bytes; nothing is left at the output when it fails.
        std::string signedCopy = output + ".partial";
        int signFailed = signProgram(unsignedCopy.c_str(), signedCopy.c_str(), o.sign, &error);
        remove(unsignedCopy.c_str());
        if (signFailed || moveIntoPlace(signedCopy, output, &error)) return fail(error);
    }
    // The package manager's manifest describes the finished, signed file.
    if (o.winget.folder) {
        ArchiveFile made;
        if (loadArchiveFile("make-setup", o.output, &made)) return remove(o.output), 1;
        failed = writeWingetManifest(o.winget, made.archive, o.output, &error);
        closeArchiveFile(&made);
        if (failed) return remove(o.output), fail(error);
    }
    if (o.depfile && writeDepfile(o, programPath, entries, &error)) {
        remove(o.output);  // nothing is left on any failure
        return fail(error);
    }
    struct stat written;  // a signature makes the file larger than what was laid out
    size_t setupSize = stat(o.output, &written) == 0 ? (size_t)written.st_size : setup.size() + gap.size;
    printf("%s: %zu entries, payload %u bytes, setup %zu bytes%s\n", o.output, entries.size(), payloadSize,
           setupSize, o.sign.keyFile ? ", signed" : "");
    return 0;
}
