#include "payload/pack_manifest.h"
#include "common/ascii_case.h"
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <fstream>
#include <iterator>
#include "payload/lzma_encoder.h"
#include "payload/name_rules.h"
#include "payload/file_time.h"

namespace {

const char* const blanks = " \t\r\n";

std::string trim(const std::string& s) {
    size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// Splits off the first blank-separated word of rest.
std::string takeWord(std::string* rest) {
    std::string s = trim(*rest);
    size_t end = s.find_first_of(blanks);
    std::string word = s.substr(0, end);
    *rest = end == std::string::npos ? std::string() : trim(s.substr(end));
    return word;
}

int parseStage(const std::string& word, uint32_t* stage) {
    if (word.empty() || word.size() > 10 || word.find_first_not_of("0123456789") != std::string::npos)
        return 1;
    unsigned long long value = strtoull(word.c_str(), nullptr, 10);
    if (value > 0xFFFFFFFFull) return 1;
    *stage = (uint32_t)value;
    return 0;
}

// The values the setup turns into paths: a link's program, and the properties that
// become registry keys ("?Company", "?Desc", the version parts) or a file ("?MainEXE").
const char* valueFault(const std::string& kind, const std::string& name, const std::string& value) {
    if (kind == "link") return linkTargetFault(value.c_str());
    if (kind != "property") return nullptr;
    const char* const registryTexts[] = {"?company", "?desc", "?major", "?minor", "?build"};
    std::string lowered = name;
    for (char& c : lowered) c = asciiLower(c);
    for (const char* text : registryTexts)
        if (lowered == text) return registryTextFault(value.c_str());
    return lowered == "?mainexe" ? entryNameFault(value.c_str()) : nullptr;
}

// One manifest line into entry or options; answers what is wrong with it, or an
// empty text. skip is set for a line that is no entry.
std::string parseLine(const std::string& line, const std::string& folder, PackEntry* entry, PackOptions* options,
                      int* skip) {
    std::string rest = line;
    std::string kind = takeWord(&rest);
    *skip = kind.empty() || kind[0] == '#' || kind == "format" || kind == "compression";
    if (kind == "format" || kind == "compression") {
        const char* fault = setPackOption(kind, rest, options);
        return fault ? fault + (": '" + rest + "'") : std::string();
    }
    if (*skip) return std::string();
    int isFile = kind == "file" || kind == "stored";
    if (!isFile && kind != "property" && kind != "folder" && kind != "link")
        return "unknown kind '" + kind + "' (property, file, stored, folder or link)";
    uint32_t stage;
    std::string stageWord = takeWord(&rest);
    if (parseStage(stageWord, &stage)) return "bad stage '" + stageWord + "' (a decimal number)";
    std::string name = rest, value;
    if (kind != "folder") {
        size_t equals = rest.find('=');
        if (equals == std::string::npos) return kind + " needs NAME = VALUE";
        name = trim(rest.substr(0, equals));
        value = trim(rest.substr(equals + 1));
    }
    const char* nameFault = kind == "property" ? propertyNameFault(name.c_str())
                            : kind == "link"   ? linkNameFault(name.c_str())
                                               : entryNameFault(name.c_str());
    if (nameFault) return nameFault + (": '" + name + "'");
    if (const char* fault = valueFault(kind, name, value)) return fault + (": '" + value + "'");
    if (!isFile) {
        *entry = textEntry(stage, name, kind == "folder" ? std::string() : value);
        return std::string();
    }
    if (value.empty()) return "a file needs a source path";
    std::string source = value[0] == '/' ? value : folder + value;
    entry->stage = stage;
    entry->name = name;
    entry->mayDeflate = kind == "file";
    if (readPackSource(source, entry)) return "cannot read source '" + value + "': " + strerror(errno);
    return std::string();
}

}  // namespace

int readPackSource(const std::string& path, PackEntry* entry) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return 1;
    if (!S_ISREG(info.st_mode)) return errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL, 1;
    std::ifstream in(path, std::ios::binary);
    if (!in) return 1;
    entry->content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return errno = EIO, 1;
    entry->fileTime = fileTimeFromUnix((int64_t)info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
    return 0;
}

const char* setPackOption(const std::string& key, const std::string& value, PackOptions* options) {
    if (key == "format") {
        if (value != "1" && value != "2") return "unknown format (1 or 2)";
        options->formatVersion = (uint16_t)(value[0] - '0');
        return nullptr;
    }
    if (key != "compression") return "unknown option";
    if (value != "deflate" && value != "lzma") return "unknown compression (deflate or lzma)";
    options->compression = value == "lzma" ? PACK_LZMA : PACK_DEFLATE;
    options->lzma = compressLzma;
    return nullptr;
}

int loadManifest(const std::string& path, std::vector<PackEntry>* entries, std::string* error,
                 std::vector<int>* lines, PackOptions* options) {
    PackOptions ignored = plainPackOptions;
    if (!options) options = &ignored;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot read the manifest: " + strerror(errno);
        return 1;
    }
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string line;
    for (int number = 1; std::getline(in, line); number++) {
        PackEntry entry;
        int skip;
        std::string fault = parseLine(line, folder, &entry, options, &skip);
        if (!fault.empty()) {
            *error = path + ":" + std::to_string(number) + ": " + fault;
            return 1;
        }
        if (skip) continue;
        entries->push_back(std::move(entry));
        if (lines) lines->push_back(number);
    }
    return 0;
}
