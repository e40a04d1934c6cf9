/*
 * Lists the regular files below a folder by recursive descent, leaving out what the patterns
 * match. walk appends paths relative to the root and stops at the first thing it cannot read or
 * accept; listTree collects them in a list of its own, so the caller's list changes only when the
 * whole walk succeeded.
 */
#include "payload/manifest_tree.h"
#include <dirent.h>
#include <errno.h>
#include <fnmatch.h>
#include <string.h>
#include <sys/stat.h>
#include <algorithm>

namespace {

bool excluded(const std::vector<std::string>& excludes, const std::string& name, const std::string& path) {
    for (const std::string& p : excludes) {
        bool whole = p.find('/') != std::string::npos;
        if (fnmatch(p.c_str(), whole ? path.c_str() : name.c_str(), whole ? FNM_PATHNAME : 0) == 0) return true;
    }
    return false;
}

int walk(const std::string& root, const std::string& below, const std::vector<std::string>& excludes,
         std::vector<std::string>* files, std::string* fault) {
    std::string folder = below.empty() ? root : root + "/" + below;
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        *fault = "cannot read folder '" + folder + "': " + strerror(errno);
        return 1;
    }
    // The names are copied and the folder closed before any descent, so a deep tree does not hold
    // one open folder per level.
    std::vector<std::string> names;
    while (dirent* d = readdir(dir))
        if (strcmp(d->d_name, ".") && strcmp(d->d_name, "..")) names.push_back(d->d_name);
    closedir(dir);
    for (const std::string& name : names) {
        std::string path = below.empty() ? name : below + "/" + name;
        // Exclusion comes before the file is looked at: an excluded folder is never entered, and
        // an excluded broken link or link to a folder is no fault.
        if (excluded(excludes, name, path)) continue;
        std::string full = root + "/" + path;
        struct stat link, target;
        // lstat tells whether the name itself is a link, stat what it leads to. A link to a
        // regular file is listed under the link's name; a dangling link fails here.
        if (lstat(full.c_str(), &link) != 0 || stat(full.c_str(), &target) != 0) {
            *fault = "cannot read '" + full + "': " + strerror(errno);
            return 1;
        }
        if (S_ISDIR(target.st_mode)) {
            // A linked folder could lead back up the tree, or anywhere.
            if (S_ISLNK(link.st_mode)) {
                *fault = "'" + full + "' is a link to a folder: name its folder with a tree line of its own";
                return 1;
            }
            if (walk(root, path, excludes, files, fault)) return 1;
        } else if (S_ISREG(target.st_mode)) {
            files->push_back(path);
        } else {
            *fault = "'" + full + "' is neither a file nor a folder";
            return 1;
        }
    }
    return 0;
}

}  // namespace

int listTree(const std::string& root, const std::vector<std::string>& excludes, std::vector<std::string>* files,
             std::string* fault) {
    std::vector<std::string> found;
    if (walk(root, "", excludes, &found, fault)) return 1;
    if (found.empty()) {
        *fault = "no file below '" + root + "'";
        return 1;
    }
    // Whole paths are compared, so "sub.txt" comes before "sub/a.txt" ('.' is 0x2E, '/' is 0x2F).
    std::sort(found.begin(), found.end());
    *files = found;
    return 0;
}
