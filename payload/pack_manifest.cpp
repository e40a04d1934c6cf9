#include "payload/pack_manifest.h"
#include "common/ascii_case.h"
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <algorithm>
#include "payload/lzma_encoder.h"
#include "payload/file_time.h"
#include "payload/manifest_text.h"
#include "payload/manifest_tree.h"
#include "payload/name_rules.h"

namespace {

// The carriage return belongs here because the manifest is opened in binary mode: a line ending in
// CR LF keeps its CR after getline, and trim has to drop it.
const char* const blanks = " \t\r\n";

std::string trim(const std::string& s) {
    size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// Splits off the first blank-separated word of rest.
std::string takeWord(std::string* rest) {
    std::string s = trim(*rest);
    // With no blank left, end is npos: the whole text becomes the word and rest becomes empty, so
    // a missing word reaches the caller as an empty one.
    size_t end = s.find_first_of(blanks);
    std::string word = s.substr(0, end);
    *rest = end == std::string::npos ? std::string() : trim(s.substr(end));
    return word;
}

// Leaves stage untouched on failure. The digit test comes first because strtoull alone would
// accept signs and leading blanks; at most ten digits keep it from overflowing, so the range test
// only has to catch values such as 4294967296.
int parseStage(const std::string& word, uint32_t* stage) {
    if (word.empty() || word.size() > 10 || word.find_first_not_of("0123456789") != std::string::npos)
        return 1;
    unsigned long long value = strtoull(word.c_str(), nullptr, 10);
    if (value > 0xFFFFFFFFull) return 1;
    *stage = (uint32_t)value;
    return 0;
}

// The values the setup turns into paths: a link's program, and the properties that
// become registry keys or a file below the installation folder.
const char* valueFault(const std::string& kind, const std::string& name, const std::string& value) {
    if (kind == "link") return linkTargetFault(value.c_str());
    return kind == "property" ? propertyValueFault(name.c_str(), value.c_str()) : nullptr;
}

// A source path as the manifest gives it, with either slash, from the manifest's folder.
std::string sourcePath(const std::string& folder, std::string value) {
    std::replace(value.begin(), value.end(), '\\', '/');
    return value[0] == '/' ? value : folder + value;
}

// A file entry of that source; answers what is wrong, or an empty text.
std::string fileEntry(uint32_t stage, const std::string& name, const std::string& folder, const std::string& value,
                      int mayDeflate, PackEntry* entry) {
    entry->stage = stage;
    entry->name = name;
    entry->mayDeflate = mayDeflate;
    if (setPackSource(sourcePath(folder, value), entry)) return "cannot read source '" + value + "': " + strerror(errno);
    return std::string();
}

// One manifest line into entry or options; answers what is wrong with it, or an
// empty text. skip is set for a line that is no entry.
std::string parseLine(const std::string& line, const std::string& folder, PackEntry* entry, PackOptions* options,
                      int* skip) {
    std::string rest = line;
    std::string kind = takeWord(&rest);
    bool option = kind == "format" || kind == "compression" || kind == "solid";
    *skip = kind.empty() || kind[0] == '#' || option;
    if (option) {
        const char* fault = setPackOption(kind, rest, options);
        return fault ? fault + (": '" + rest + "'") : std::string();
    }
    if (*skip) return std::string();
    int isFile = kind == "file" || kind == "stored";
    if (!isFile && kind != "property" && kind != "folder" && kind != "link")
        return "unknown kind '" + kind + "' (property, file, stored, tree, folder or link)";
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
    return fileEntry(stage, name, folder, value, kind == "file", entry);
}

// The part of a manifest line in the manifest's own encoding: a source path (after the
// "=" of a file, stored or tree line) names a file of this machine, everything else
// goes into the archive in the code page.
std::string convertLine(const std::string& line, uint32_t codePage, std::string* converted) {
    std::string rest = line, fault;
    std::string kind = takeWord(&rest);
    size_t end = kind == "file" || kind == "stored" || kind == "tree" ? line.find('=') : std::string::npos;
    if (end == std::string::npos) end = line.size();
    if (kind.empty() || kind[0] == '#') end = 0;  // comments stay as they are
    std::string head;
    if (utf8ToCodePage(line.substr(0, end), codePage, &head, &fault)) return fault;
    *converted = head + line.substr(end);
    return std::string();
}

// "tree STAGE Folder = source/dir [exclude PATTERN...]": a file entry for each file
// below the folder, named below Folder ("." for the installation folder itself).
std::string expandTree(const std::string& line, const std::string& folder, uint32_t codePage,
                       std::vector<PackEntry>* entries) {
    std::string rest = line;
    takeWord(&rest);
    uint32_t stage;
    std::string stageWord = takeWord(&rest);
    if (parseStage(stageWord, &stage)) return "bad stage '" + stageWord + "' (a decimal number)";
    size_t equals = rest.find('=');
    if (equals == std::string::npos) return "tree needs FOLDER = SOURCE [exclude PATTERN...]";
    std::string base = trim(rest.substr(0, equals)), value = trim(rest.substr(equals + 1));
    if (base != ".")
        if (const char* fault = entryNameFault(base.c_str())) return fault + (": '" + base + "'");
    std::vector<std::string> excludes;
    std::string words = " " + value + " ";
    size_t mark = words.find(" exclude ");
    std::string source = trim(words.substr(0, mark));
    if (mark != std::string::npos)
        for (std::string patterns = words.substr(mark + 9), p; !(p = takeWord(&patterns)).empty();) excludes.push_back(p);
    if (source.empty()) return "a tree needs a source folder";
    if (mark != std::string::npos && excludes.empty()) return "exclude needs a pattern";
    source = sourcePath(folder, source);
    std::vector<std::string> files;
    std::string fault;
    if (listTree(source, excludes, &files, &fault)) return fault;
    for (const std::string& file : files) {
        std::string name, below = file;
        std::replace(below.begin(), below.end(), '/', '\\');
        if (utf8ToCodePage(below, codePage, &name, &fault)) return "'" + file + "': " + fault;
        if (base != ".") name = base + "\\" + name;
        if (const char* nameFault = entryNameFault(name.c_str())) return nameFault + (": '" + name + "'");
        PackEntry entry;
        std::string entryFault = fileEntry(stage, name, "", source + "/" + file, 1, &entry);
        if (!entryFault.empty()) return entryFault;
        entries->push_back(std::move(entry));
    }
    return std::string();
}

// The ?CodePage a manifest names in stage 0, before its other lines are read; 0, or
// the number of the line at fault with fault set.
int findCodePage(const std::vector<std::string>& text, uint32_t* codePage, std::string* fault) {
    *codePage = DEFAULT_CODE_PAGE;
    for (size_t i = 0; i < text.size(); i++) {
        std::string rest = text[i];
        if (takeWord(&rest) != "property" || takeWord(&rest) != "0") continue;
        size_t equals = rest.find('=');
        if (equals == std::string::npos || compareIgnoringCase(trim(rest.substr(0, equals)).c_str(), "?CodePage")) continue;
        std::string value = trim(rest.substr(equals + 1));
        if (parseCodePage(value, codePage)) {
            *fault = "?CodePage: '" + value + "' is not a code page the packer writes (874, 1250 to 1258)";
            return (int)i + 1;
        }
    }
    return 0;
}

}  // namespace

int setPackSource(const std::string& path, PackEntry* entry) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (fd < 0) return 1;
    int statFailed = fstat(fd, &info);
    close(fd);
    if (statFailed) return 1;
    if (!S_ISREG(info.st_mode)) return errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL, 1;
    entry->content.clear();
    entry->source = path;
    entry->sourceSize = (uint64_t)info.st_size;
    int64_t seconds = (int64_t)info.st_mtim.tv_sec;
    long nanoseconds = info.st_mtim.tv_nsec;
    // A reproducible build dates what it makes no later than its sources' time, as
    // SOURCE_DATE_EPOCH names it, so that the same sources give the same archive.
    if (const char* epoch = getenv("SOURCE_DATE_EPOCH")) {
        char* end;
        long long limit = strtoll(epoch, &end, 10);
        if (*epoch && !*end && limit >= 0 && seconds >= limit) seconds = limit, nanoseconds = 0;
    }
    entry->fileTime = fileTimeFromUnix(seconds, nanoseconds);
    return 0;
}

const char* setPackOption(const std::string& key, const std::string& value, PackOptions* options) {
    if (key == "format") {
        if (value != "1" && value != "2") return "unknown format (1 or 2)";
        options->formatVersion = (uint16_t)(value[0] - '0');
        return nullptr;
    }
    if (key == "solid") {
        if (!value.empty()) return "solid takes no value";
        options->solid = 1;
        return nullptr;
    }
    if (key != "compression") return "unknown option";
    if (value != "deflate" && value != "lzma") return "unknown compression (deflate or lzma)";
    options->compression = value == "lzma" ? PACK_LZMA : PACK_DEFLATE;
    options->lzma = &lzmaStreaming;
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
    std::vector<std::string> text;
    for (std::string line; std::getline(in, line);) text.push_back(line);
    if (!text.empty() && text[0].compare(0, 3, "\xEF\xBB\xBF") == 0) text[0].erase(0, 3);  // a UTF-8 mark
    uint32_t codePage;
    std::string fault;
    if (int at = findCodePage(text, &codePage, &fault)) {
        *error = path + ":" + std::to_string(at) + ": " + fault;
        return 1;
    }
    for (size_t i = 0; i < text.size(); i++) {
        int number = (int)i + 1;
        std::string line, rest = text[i];
        std::string kind = takeWord(&rest);
        size_t before = entries->size();
        fault = convertLine(text[i], codePage, &line);
        if (fault.empty() && kind == "tree") {
            fault = expandTree(line, folder, codePage, entries);
        } else if (fault.empty()) {
            PackEntry entry;
            int skip;
            fault = parseLine(line, folder, &entry, options, &skip);
            if (fault.empty() && !skip) entries->push_back(std::move(entry));
        }
        if (!fault.empty()) {
            *error = path + ":" + std::to_string(number) + ": " + fault;
            return 1;
        }
        if (lines) lines->resize(lines->size() + entries->size() - before, number);
    }
    return 0;
}
