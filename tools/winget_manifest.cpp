/*
 * Turns a request and the payload's texts into three YAML files. writeWingetManifest checks the
 * request, converts the texts to UTF-8, composes the version and hashes the setup before it
 * touches the folder, so a failure up to there leaves nothing behind. The files share one head and
 * one tail, which keeps identifier, version and schema the same in all three. The product's and
 * the request's texts pass through quoted on their way into YAML values.
 */
#include "tools/winget_manifest.h"
#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <vector>
#include "common/exit_codes.h"
#include "common/sha256.h"
#include "generic/product_texts.h"
#include "payload/manifest_text.h"
#include "tools/file_bytes.h"

namespace {

const char schemaVersion[] = "1.10.0";
const char locale[] = "en-US";

// A YAML scalar in single quotes, which hold any text but a quote, written twice.
std::string quoted(const std::string& text) {
    // The text It's comes out as 'It''s'. Backslashes need no escape in this style, unlike in
    // double quotes.
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// A property the archive lacks reads as empty text, so the result can go straight into a
// std::string.
std::string property(const PayloadArchive& archive, const char* name) {
    const char* text = propertyText(archive, 0, name);
    return text ? text : "";
}

// The exit codes of the setup a package manager can act on, in its words.
const struct {
    int code;
    const char* response;
} returnCodes[] = {
    {ExitUsage, "invalidParameter"},
    {ExitCancelled, "cancelledByUser"},
    {ExitRefused, "systemNotSupported"},
    {ExitBusy, "installInProgress"},
    {ExitRestartNeeded, "rebootRequiredToFinish"},
};

// Lengths are counted in bytes, so a UTF-8 letter of two bytes counts as two characters.
int identifierFault(const std::string& id) {
    size_t parts = 0, length = 0;
    // The added dot closes the last part, which then gets the same length check as the others:
    // "A.B" runs as "A.B." and counts 2 parts, while "A." ends in an empty part and is refused.
    for (char c : id + ".") {
        if (c == '.') {
            if (length == 0 || length > 32) return 1;
            parts++, length = 0;
        } else if (strchr(" \t\\/:*?\"<>|", c) || (unsigned char)c < 0x20) {
            // Slashes and the other characters Windows bars from file names are refused because
            // the identifier also becomes part of the manifest's file names.
            return 1;
        } else {
            length++;
        }
    }
    return parts < 2 || parts > 8 || id.size() > 128;
}

}  // namespace

// Stops at the first fault, in the order identifier, address, licence, so error names one problem
// at a time.
int wingetRequestFault(const WingetRequest& request, std::string* error) {
    if (identifierFault(request.identifier)) {
        *error = std::string("--winget-id '") + request.identifier +
                 "': write Publisher.Product, 2 to 8 parts of 1 to 32 characters";
        return 1;
    }
    if (strncmp(request.url, "https://", 8) && strncmp(request.url, "http://", 7)) {
        *error = std::string("--winget-url '") + request.url + "': an http:// or https:// address";
        return 1;
    }
    if (strlen(request.license) < 3) {
        *error = std::string("--winget-license '") + request.license + "': at least 3 characters";
        return 1;
    }
    return 0;
}

int writeWingetManifest(const WingetRequest& request, const PayloadArchive& archive, const std::string& setupPath,
                        std::string* error) {
    if (wingetRequestFault(request, error)) return 1;
    std::string id = request.identifier;
    // The texts are in the setup's code page; the manifest is UTF-8.
    uint32_t codePage = DEFAULT_CODE_PAGE;
    parseCodePage(property(archive, "?CodePage"), &codePage);
    std::string product, publisher, site;
    if (codePageToUtf8(property(archive, "?Desc"), codePage, &product) ||
        codePageToUtf8(property(archive, "?Company"), codePage, &publisher) ||
        codePageToUtf8(property(archive, "?WebSite"), codePage, &site)) {
        *error = "the product's texts are not in its code page";
        return 1;
    }
    char version[256];
    // These go in as propertyText gives them, so a missing part arrives as null and not as empty
    // text.
    if (composeVersionText(version, sizeof version, propertyText(archive, 0, "?Major"), propertyText(archive, 0, "?Minor"),
                           propertyText(archive, 0, "?Build"))) {
        *error = "the version is too long";
        return 1;
    }
    std::vector<unsigned char> setup;
    // The setup must be in its final state here: a change made later, signing included, would no
    // longer match InstallerSha256.
    if (readFileBytes(setupPath, &setup, error)) return 1;
    char hex[SHA256_HEX_CAPACITY];
    sha256HexOf(setup.data(), setup.size(), hex);
    std::string sha = hex;
    // Writes the hash in capitals; digits stay as they are, so 3fa0 becomes 3FA0.
    for (char& c : sha) c = c >= 'a' && c <= 'f' ? (char)(c - 'a' + 'A') : c;
    if (!site.empty() && site.find("://") == std::string::npos) site = "http://" + site;

    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so a bare file name is kept
    // whole; "out/setup.exe" gives "setup.exe".
    std::string head = "# Made by jov make-setup for " + setupPath.substr(setupPath.rfind('/') + 1) + "\n" +
                       "PackageIdentifier: " + quoted(id) + "\nPackageVersion: " + quoted(version) + "\n";
    std::string tail = std::string("ManifestVersion: ") + schemaVersion + "\n";
    std::string versionFile = head + "DefaultLocale: " + locale + "\nManifestType: version\n" + tail;

    std::string codes;
    for (const auto& r : returnCodes)
        codes += "- InstallerReturnCode: " + std::to_string(r.code) + "\n  ReturnResponse: " + r.response + "\n";
    // The product code is the name of the Uninstall key the setup writes: the product's name.
    std::string entry = "- DisplayName: " + quoted(product + " " + version) + "\n  Publisher: " + quoted(publisher) +
                        "\n  DisplayVersion: " + quoted(version) + "\n  ProductCode: " + quoted(product) + "\n";
    // winget fills in <LOGPATH> and <INSTALLPATH>. Around the log switch the single quotes belong
    // to YAML, while the double quotes are part of the argument and keep a path with spaces in one
    // piece.
    std::string installerFile = head +
                                "InstallerType: exe\n"
                                "Scope: machine\n"
                                "InstallModes:\n- interactive\n- silent\n"
                                "InstallerSwitches:\n"
                                "  Silent: /S\n"
                                "  SilentWithProgress: /S\n"
                                "  Log: '\"/LOG=<LOGPATH>\"'\n"
                                "  InstallLocation: /D=<INSTALLPATH>\n"
                                "ExpectedReturnCodes:\n" + codes +
                                "UpgradeBehavior: install\n"
                                "ProductCode: " + quoted(product) + "\n" +
                                "AppsAndFeaturesEntries:\n" + entry +
                                "Installers:\n- Architecture: x86\n  InstallerUrl: " + quoted(request.url) +
                                "\n  InstallerSha256: " + sha + "\nManifestType: installer\n" + tail;

    std::string localeFile = head + "PackageLocale: " + locale + "\nPublisher: " + quoted(publisher) + "\n" +
                             (site.empty() ? std::string() : "PublisherUrl: " + quoted(site) + "\n") +
                             "PackageName: " + quoted(product) + "\nLicense: " + quoted(request.license) +
                             "\nShortDescription: " + quoted(product) + "\nManifestType: defaultLocale\n" + tail;

    std::string folder = request.folder;
    // mkdir makes one level only, so the parent must exist. A folder that is already there is
    // fine.
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        *error = "cannot make " + folder + ": " + strerror(errno);
        return 1;
    }
    // Publisher.Product gives Publisher.Product.yaml, Publisher.Product.installer.yaml and
    // Publisher.Product.locale.en-US.yaml.
    const struct {
        std::string name, text;
    } files[] = {{id + ".yaml", versionFile},
                 {id + ".installer.yaml", installerFile},
                 {id + ".locale." + locale + ".yaml", localeFile}};
    // The first failed write ends the loop, and files written before it stay in the folder.
    for (const auto& f : files)
        if (writeFileBytes(folder + "/" + f.name, (const unsigned char*)f.text.data(), f.text.size(), error)) return 1;
    return 0;
}
