#include "tools/pe/pe_resources.h"
#include <string.h>
#include <algorithm>
#include "common/little_endian.h"
#include "tools/pe/pe_layout.h"

namespace {

enum {
    DIRECTORY_SIZE = 16,
    DIRECTORY_ENTRY_SIZE = 8,
    DATA_ENTRY_SIZE = 16,
    SUBDIRECTORY_BIT = 0x80000000u,
    MAX_RESOURCES = 65536,
    MAX_VISITS = 1 << 20,  // directories may share children: bound the walk, not only the leaves
    IMAGE_DATA_ALIGNMENT = 8,
};

struct TreeReader {
    const PeImage& image;
    size_t rootAt;   // file offset of the root directory
    size_t limit;    // bytes of the section from the root on
    std::vector<PeResource>* out;
    std::string* error;
    uint32_t visits;
};

int fail(std::string* error, const char* what) {
    *error = std::string("the resource tree is broken: ") + what;
    return 1;
}

int readKey(TreeReader& t, uint32_t field, ResourceKey* key) {
    key->text.clear();
    key->id = field;
    if (!(field & SUBDIRECTORY_BIT)) return 0;
    size_t at = field & ~SUBDIRECTORY_BIT;
    if (at > t.limit || t.limit - at < 2) return fail(t.error, "a name lies outside the section");
    const unsigned char* p = t.image.bytes + t.rootAt + at;
    size_t length = readLe16(p);
    if (length == 0 || (t.limit - at - 2) / 2 < length) return fail(t.error, "a name lies outside the section");
    for (size_t i = 0; i < length; i++) key->text.push_back(readLe16(p + 2 + 2 * i));
    key->id = 0;
    return 0;
}

// One directory at offset at of the tree; level 0 holds types, 1 names, 2 languages.
int readDirectory(TreeReader& t, size_t at, int level, PeResource* path) {
    if (at > t.limit || t.limit - at < DIRECTORY_SIZE) return fail(t.error, "a directory lies outside the section");
    const unsigned char* d = t.image.bytes + t.rootAt + at;
    size_t count = (size_t)readLe16(d + 12) + readLe16(d + 14);
    if ((t.limit - at - DIRECTORY_SIZE) / DIRECTORY_ENTRY_SIZE < count)
        return fail(t.error, "a directory's entries lie outside the section");
    for (size_t i = 0; i < count; i++) {
        const unsigned char* e = d + DIRECTORY_SIZE + i * DIRECTORY_ENTRY_SIZE;
        uint32_t target = readLe32(e + 4);
        if (++t.visits > MAX_VISITS) return fail(t.error, "too many directory entries");
        if (level == 0 && readKey(t, readLe32(e), &path->type)) return 1;
        if (level == 1 && readKey(t, readLe32(e), &path->name)) return 1;
        if (level < 2) {
            if (!(target & SUBDIRECTORY_BIT)) return fail(t.error, "data where a directory belongs");
            if (readDirectory(t, target & ~SUBDIRECTORY_BIT, level + 1, path)) return 1;
            continue;
        }
        if (target & SUBDIRECTORY_BIT) return fail(t.error, "a directory below a language");
        if (target > t.limit || t.limit - target < DATA_ENTRY_SIZE)
            return fail(t.error, "a data entry lies outside the section");
        if (t.out->size() >= MAX_RESOURCES) return fail(t.error, "too many resources");
        const unsigned char* leaf = t.image.bytes + t.rootAt + target;
        path->language = (uint16_t)readLe32(e);
        path->dataSize = readLe32(leaf + 4);
        path->codePage = readLe32(leaf + 8);
        path->dataAt = path->dataSize ? peFileOffset(t.image, readLe32(leaf), path->dataSize) : 0;
        if (path->dataSize && !path->dataAt) return fail(t.error, "resource data lies outside the file");
        t.out->push_back(*path);
    }
    return 0;
}

// Named keys before numbered ones; names by their code units, numbers by value.
bool keyLess(const ResourceKey& a, const ResourceKey& b) {
    if (a.text.empty() != b.text.empty()) return !a.text.empty();
    if (a.text.empty()) return a.id < b.id;
    return a.text < b.text;
}

struct Ordered {
    const PeResource* r;
    bool operator<(const Ordered& o) const {
        if (!sameKey(r->type, o.r->type)) return keyLess(r->type, o.r->type);
        if (!sameKey(r->name, o.r->name)) return keyLess(r->name, o.r->name);
        return r->language < o.r->language;
    }
};

// Lays out the tree for a section at address: all directories, then the names, then
// the data entries, then the data, each at its natural alignment, and last the space of
// a resource held outside, which the tree leaves out: *outsideAt is where it starts.
std::vector<unsigned char> layoutTree(const PeImage& image, std::vector<Ordered> order, uint32_t address,
                                      uint32_t* outsideAt) {
    std::sort(order.begin(), order.end());
    // Directory sizes: root, then one per type, then one per (type, name).
    struct Node {
        const ResourceKey* key;
        size_t first, count;  // children: types of the root, names of a type, resources of a name
    };
    std::vector<Node> types, names;
    for (size_t i = 0; i < order.size(); i++) {
        const PeResource& r = *order[i].r;
        if (types.empty() || !sameKey(*types.back().key, r.type)) types.push_back({&r.type, names.size(), 0});
        if (types.back().count == 0 || !sameKey(*names.back().key, r.name)) {
            names.push_back({&r.name, i, 0});
            types.back().count++;
        }
        names.back().count++;
    }
    size_t directories = DIRECTORY_SIZE + DIRECTORY_ENTRY_SIZE * types.size();
    std::vector<size_t> typeAt, nameAt;
    for (const Node& t : types) {
        typeAt.push_back(directories);
        directories += DIRECTORY_SIZE + DIRECTORY_ENTRY_SIZE * t.count;
    }
    for (const Node& n : names) {
        nameAt.push_back(directories);
        directories += DIRECTORY_SIZE + DIRECTORY_ENTRY_SIZE * n.count;
    }
    std::vector<unsigned char> out(directories);
    auto addText = [&out](const ResourceKey& key) {
        uint32_t at = (uint32_t)out.size();
        out.resize(at + 2 + 2 * key.text.size());
        writeLe16(&out[at], (uint32_t)key.text.size());
        for (size_t i = 0; i < key.text.size(); i++) writeLe16(&out[at + 2 + 2 * i], key.text[i]);
        return at | SUBDIRECTORY_BIT;
    };
    auto keyField = [&addText](const ResourceKey& key) { return key.text.empty() ? key.id : addText(key); };
    auto writeDirectory = [&out](size_t at, const std::vector<const ResourceKey*>& keys) {
        size_t named = 0;
        for (const ResourceKey* k : keys) named += !k->text.empty();
        writeLe16(&out[at + 12], (uint32_t)named);
        writeLe16(&out[at + 14], (uint32_t)(keys.size() - named));
    };
    std::vector<const ResourceKey*> keys;
    for (const Node& t : types) keys.push_back(t.key);
    writeDirectory(0, keys);
    for (size_t i = 0; i < types.size(); i++) {
        uint32_t field = keyField(*types[i].key);
        writeLe32(&out[DIRECTORY_SIZE + DIRECTORY_ENTRY_SIZE * i], field);
        writeLe32(&out[DIRECTORY_SIZE + DIRECTORY_ENTRY_SIZE * i + 4], (uint32_t)typeAt[i] | SUBDIRECTORY_BIT);
        keys.clear();
        for (size_t j = 0; j < types[i].count; j++) keys.push_back(names[types[i].first + j].key);
        writeDirectory(typeAt[i], keys);
        for (size_t j = 0; j < types[i].count; j++) {
            size_t n = types[i].first + j;
            size_t entry = typeAt[i] + DIRECTORY_SIZE + DIRECTORY_ENTRY_SIZE * j;
            uint32_t nameField = keyField(*names[n].key);
            writeLe32(&out[entry], nameField);
            writeLe32(&out[entry + 4], (uint32_t)nameAt[n] | SUBDIRECTORY_BIT);
        }
    }
    out.resize(alignUp((uint32_t)out.size(), 4));
    size_t leaves = out.size();
    out.resize(leaves + DATA_ENTRY_SIZE * order.size());
    for (size_t n = 0; n < names.size(); n++) {
        writeLe16(&out[nameAt[n] + 14], (uint32_t)names[n].count);
        for (size_t j = 0; j < names[n].count; j++) {
            size_t i = names[n].first + j;
            size_t entry = nameAt[n] + DIRECTORY_SIZE + DIRECTORY_ENTRY_SIZE * j;
            writeLe32(&out[entry], order[i].r->language);
            writeLe32(&out[entry + 4], (uint32_t)(leaves + DATA_ENTRY_SIZE * i));
        }
    }
    size_t outside = order.size();
    for (size_t i = 0; i < order.size(); i++) {
        const PeResource& r = *order[i].r;
        if (r.outside) {
            outside = i;
            continue;
        }
        size_t at = alignUp((uint32_t)out.size(), IMAGE_DATA_ALIGNMENT);
        uint32_t size = resourceSize(r);
        out.resize(at + size);
        if (size) memcpy(&out[at], resourceBytes(image, r), size);
        unsigned char* leaf = &out[leaves + DATA_ENTRY_SIZE * i];
        writeLe32(leaf, address + (uint32_t)at);
        writeLe32(leaf + 4, size);
        writeLe32(leaf + 8, r.codePage);
    }
    *outsideAt = (uint32_t)out.size();
    if (outside < order.size()) {
        out.resize(alignUp((uint32_t)out.size(), IMAGE_DATA_ALIGNMENT));
        *outsideAt = (uint32_t)out.size();
        unsigned char* leaf = &out[leaves + DATA_ENTRY_SIZE * outside];
        writeLe32(leaf, address + *outsideAt);
        writeLe32(leaf + 4, order[outside].r->dataSize);
        writeLe32(leaf + 8, order[outside].r->codePage);
    }
    return out;
}

}  // namespace

const unsigned char* resourceBytes(const PeImage& image, const PeResource& r) {
    return r.data.empty() ? image.bytes + r.dataAt : r.data.data();
}

uint32_t resourceSize(const PeResource& r) { return r.data.empty() ? r.dataSize : (uint32_t)r.data.size(); }

ResourceKey resourceKey(uint32_t id) { return ResourceKey{id, {}}; }

ResourceKey resourceKey(const char* ascii) {
    ResourceKey key{0, {}};
    for (const char* c = ascii; *c; c++) key.text.push_back((unsigned char)*c);
    return key;
}

int sameKey(const ResourceKey& a, const ResourceKey& b) { return a.id == b.id && a.text == b.text; }

int readPeResources(const PeImage& image, std::vector<PeResource>* resources, std::string* error) {
    resources->clear();
    uint32_t address = peDirectoryAddress(image, PE_DIRECTORY_RESOURCES);
    if (!address || !peDirectorySize(image, PE_DIRECTORY_RESOURCES)) return 0;
    size_t rootAt = peFileOffset(image, address, DIRECTORY_SIZE);
    if (!rootAt) return fail(error, "the root lies outside the file");
    const PeSection& s = image.sections[peSectionAt(image, address)];
    TreeReader t{image, rootAt, (size_t)s.rawOffset + s.rawSize - rootAt, resources, error, 0};
    PeResource path{};
    return readDirectory(t, 0, 0, &path);
}

int findResource(const std::vector<PeResource>& resources, const ResourceKey& type, const ResourceKey& name) {
    for (size_t i = 0; i < resources.size(); i++)
        if (sameKey(resources[i].type, type) && sameKey(resources[i].name, name)) return (int)i;
    return -1;
}

int rewriteResources(const PeImage& image, const std::vector<PeResource>& resources, uint32_t fileAlignment,
                     std::vector<unsigned char>* out, std::string* error, PeGap* gap) {
    uint32_t address = peDirectoryAddress(image, PE_DIRECTORY_RESOURCES);
    int r = address ? peSectionAt(image, address) : -1;
    if (r < 0) return *error = "the program has no resource section", 1;
    const PeSection& rs = image.sections[r];
    if (rs.virtualAddress != address || !rs.rawSize)
        return *error = std::string("the resources do not fill section ") + rs.name, 1;
    for (uint32_t d = 0; d < image.directoryCount; d++)
        if (d != PE_DIRECTORY_RESOURCES && d != PE_DIRECTORY_CERTIFICATES && peDirectorySize(image, d) &&
            peSectionAt(image, peDirectoryAddress(image, d)) == r)
            return *error = std::string("section ") + rs.name + " holds more than the resources", 1;
    std::vector<Ordered> order;
    for (const PeResource& res : resources) order.push_back({&res});
    std::sort(order.begin(), order.end());
    for (size_t i = 1; i < order.size(); i++)
        if (!(order[i - 1] < order[i])) return *error = "two resources of the same type, name and language", 1;
    size_t outside = 0;
    for (const PeResource& res : resources) outside += res.outside;
    if (outside > (gap ? 1u : 0u)) return *error = "more resources held outside than one gap", 1;
    uint32_t outsideAt;
    std::vector<unsigned char> tree = layoutTree(image, order, address, &outsideAt);
    if (!outside) return relayoutPeImage(image, r, PE_DIRECTORY_RESOURCES, tree, fileAlignment, out, error);
    for (const PeResource& res : resources)
        if (res.outside) gap->size = res.dataSize;
    return relayoutPeImage(image, r, PE_DIRECTORY_RESOURCES, tree, fileAlignment, out, error, gap);
}
