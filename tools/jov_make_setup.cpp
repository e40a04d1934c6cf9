// jov make-setup MANIFEST -o SETUP.exe [--icon FILE.ico] [--program GENERIC.exe] [--no-check]
//                [--format 1|2] [--compression deflate|lzma]
//                [--sign KEY.pfx [--sign-password-file FILE] [--timestamp URL]]
// Packs and checks the manifest and writes a copy of the prebuilt setup program with the payload
// as resource OSP 101: no compiler or resource compiler is needed.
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

// The folder jov was started from: the prebuilt programs travel beside it.
std::string toolFolder() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    path[n] = '\0';
    char* slash = strrchr(path, '/');
    return slash ? std::string(path, slash + 1) : std::string();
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
    if (readPackSource(path, &entry)) {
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
int signUninstaller(std::vector<PackEntry>* entries, const std::string& output, const SignRequest& request,
                    std::string* error) {
    for (PackEntry& e : *entries) {
        if (e.stage != CONTROL_STAGE || compareIgnoringCase(e.name.c_str(), uninstallerName)) continue;
        std::string unsignedCopy = output + ".uninstaller.partial", signedCopy = output + ".uninstaller.signed.partial";
        if (writeFileBytes(unsignedCopy, e.content.data(), e.content.size(), error)) return 1;
        int failed = signProgram(unsignedCopy.c_str(), signedCopy.c_str(), request, error);
        remove(unsignedCopy.c_str());
        if (failed) {
            *error = std::string(uninstallerName) + ": " + *error;
            return 1;
        }
        uint64_t fileTime = e.fileTime;
        failed = readPackSource(signedCopy, &e);
        if (failed) *error = signedCopy + ": cannot read the signed uninstaller: " + strerror(errno);
        remove(signedCopy.c_str());
        e.fileTime = fileTime;
        return failed;
    }
    return 0;
}

int fail(const std::string& message) {
    fprintf(stderr, "jov make-setup: %s\n", message.c_str());
    return 1;
}

}  // namespace

int runMakeSetup(int argc, char** argv) {
    Options o;
    if (parseOptions(argc, argv, &o)) return commandUsage("make-setup");
    std::string error;
    if (o.winget.folder && wingetRequestFault(o.winget, &error)) return fail(error);
    std::string programPath = o.program ? o.program : toolFolder() + setupProgramName;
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
    std::vector<unsigned char> archive;
    std::vector<int> lines;
    PackOptions pack = plainPackOptions;
    if (loadManifest(o.manifest, &entries, &error, &lines, &pack) ||
        addUninstaller(&entries, folderOf(programPath), &error))
        return fail(error);
    if (o.sign.keyFile && signUninstaller(&entries, o.output, o.sign, &error)) return fail(error);
    if (packEntries("make-setup", entries, &archive, &error, overPackOptions(pack, o.pack))) return fail(error);
    // The prebuilt program carries the generic script: refuse what it cannot install.
    if (o.checked && reportManifestCheck(o.manifest, archive, CHECK_SCRIPT_GENERIC, lines)) return 1;
    size_t payloadSize = archive.size();
    putSetupPayload(&resources, std::move(archive));

    std::vector<unsigned char> setup;
    if (rewriteResources(image, resources, SETUP_FILE_ALIGNMENT, &setup, &error)) return fail(programPath + ": " + error);
    std::string output = o.output;
    if (!o.sign.keyFile) {
        if (writeOutputFile(output, setup.data(), setup.size(), &error)) return fail(error);
    } else {
        // Signed last, over the final bytes; nothing is left at the output when it fails.
        std::string unsignedCopy = output + ".unsigned.partial", signedCopy = output + ".partial";
        if (writeFileBytes(unsignedCopy, setup.data(), setup.size(), &error)) return fail(error);
        int signFailed = signProgram(unsignedCopy.c_str(), signedCopy.c_str(), o.sign, &error);
        remove(unsignedCopy.c_str());
        if (signFailed || moveIntoPlace(signedCopy, output, &error)) return fail(error);
    }
    // The package manager's manifest describes the finished, signed file.
    if (o.winget.folder) {
        ArchiveFile made;
        if (loadArchiveFile("make-setup", o.output, &made)) return remove(o.output), 1;
        int failed = writeWingetManifest(o.winget, made.archive, o.output, &error);
        closeArchiveFile(&made);
        if (failed) return remove(o.output), fail(error);
    }
    struct stat written;  // a signature makes the file larger than what was laid out
    size_t setupSize = stat(o.output, &written) == 0 ? (size_t)written.st_size : setup.size();
    printf("%s: %zu entries, payload %zu bytes, setup %zu bytes%s\n", o.output, entries.size(), payloadSize,
           setupSize, o.sign.keyFile ? ", signed" : "");
    return 0;
}
