/*
 * Swaps the images of an .ico file into a program's resource list. replaceIconGroup checks the
 * icon file's directory, finds the first icon group, drops the images that no other group uses,
 * then appends the new ones under free numbers and puts a rebuilt group in the old one's place.
 * The group keeps its key and language, and the new images take that language.
 */
#include "tools/pe/icon_group.h"
#include <algorithm>
#include "common/little_endian.h"

namespace {

enum {
    ICON_HEADER_SIZE = 6,
    ICON_FILE_ENTRY_SIZE = 16,
    ICON_GROUP_ENTRY_SIZE = 14,
    MAX_IMAGES = 256,
};

std::vector<uint32_t> groupMembers(const unsigned char* group, uint32_t size) {
    std::vector<uint32_t> ids;
    if (size < ICON_HEADER_SIZE) return ids;
    uint32_t count = readLe16(group + 4);
    // A group cut short yields the members that fit, whatever its count says.
    for (uint32_t i = 0; i < count && ICON_HEADER_SIZE + (i + 1) * ICON_GROUP_ENTRY_SIZE <= size; i++)
        ids.push_back(readLe16(group + ICON_HEADER_SIZE + i * ICON_GROUP_ENTRY_SIZE + 12));
    return ids;
}

}  // namespace

int replaceIconGroup(const PeImage& program, std::vector<PeResource>* resources,
                     const unsigned char* ico, size_t size, std::string* error) {
    if (size < ICON_HEADER_SIZE || readLe16(ico) != 0 || readLe16(ico + 2) != 1)
        return *error = "not an icon file", 1;
    uint32_t count = readLe16(ico + 4);
    if (count == 0 || count > MAX_IMAGES || size < ICON_HEADER_SIZE + (size_t)count * ICON_FILE_ENTRY_SIZE)
        return *error = "the icon file has no images or a broken directory", 1;
    for (uint32_t i = 0; i < count; i++) {
        const unsigned char* e = ico + ICON_HEADER_SIZE + i * ICON_FILE_ENTRY_SIZE;
        uint32_t bytes = readLe32(e + 8), at = readLe32(e + 12);
        // Compared by subtraction because at + bytes could wrap in 32 bits. The copying loop below
        // relies on this check.
        if (!bytes || at > size || bytes > size - at)
            return *error = "image " + std::to_string(i + 1) + " of the icon file lies outside it", 1;
    }
    std::vector<PeResource>& list = *resources;
    auto group = std::find_if(list.begin(), list.end(), [](const PeResource& r) {
        return r.type.text.empty() && r.type.id == RESOURCE_TYPE_GROUP_ICON;
    });
    if (group == list.end()) return *error = "the program has no icon group to replace", 1;
    // The images the old group used, unless another group uses them too.
    const std::vector<uint32_t> old = groupMembers(resourceBytes(program, *group), resourceSize(*group));
    std::vector<uint32_t> keep;
    for (const PeResource& r : list)
        if (&r != &*group && r.type.text.empty() && r.type.id == RESOURCE_TYPE_GROUP_ICON)
            for (uint32_t id : groupMembers(resourceBytes(program, r), resourceSize(r))) keep.push_back(id);
    uint16_t language = group->language;
    // Copied now because the erase below moves elements and leaves the iterator invalid.
    PeResource newGroup = *group;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const PeResource& r) {
                   return r.type.text.empty() && r.type.id == RESOURCE_TYPE_ICON && r.name.text.empty() &&
                          std::count(old.begin(), old.end(), r.name.id) &&
                          !std::count(keep.begin(), keep.end(), r.name.id);
               }),
               list.end());
    // One above the highest number still in use, so freed numbers at the top are taken again: with
    // 1 to 3 dropped and 7 kept, the new images start at 8. Icons with text names do not count.
    uint32_t nextId = 1;
    for (const PeResource& r : list)
        if (r.type.text.empty() && r.type.id == RESOURCE_TYPE_ICON && r.name.text.empty())
            nextId = std::max(nextId, r.name.id + 1);
    // A group entry stores the icon number in 16 bits.
    if (nextId + count > 0xFFFF) return *error = "no icon numbers left in the program", 1;

    std::vector<unsigned char>& data = newGroup.data;
    data.assign(ICON_HEADER_SIZE + count * ICON_GROUP_ENTRY_SIZE, 0);
    writeLe16(&data[2], 1);
    writeLe16(&data[4], count);
    for (uint32_t i = 0; i < count; i++) {
        const unsigned char* e = ico + ICON_HEADER_SIZE + i * ICON_FILE_ENTRY_SIZE;
        unsigned char* g = &data[ICON_HEADER_SIZE + i * ICON_GROUP_ENTRY_SIZE];
        std::copy(e, e + 12, g);  // size, colours, planes, bit count and byte count read alike
        // Here the entries part ways: the file has a 4-byte offset, the group a 2-byte icon
        // number, hence 16 against 14 bytes.
        writeLe16(g + 12, nextId + i);
        PeResource image{resourceKey(RESOURCE_TYPE_ICON), resourceKey(nextId + i), language, 0, 0, 0, {}};
        image.data.assign(ico + readLe32(e + 12), ico + readLe32(e + 12) + readLe32(e + 8));
        list.push_back(image);
    }
    *std::find_if(list.begin(), list.end(), [](const PeResource& r) {
        // Searched anew since the list has changed. The old group is still the first, as no group
        // was removed and the images went to the end.
        return r.type.text.empty() && r.type.id == RESOURCE_TYPE_GROUP_ICON;
    }) = newGroup;
    return 0;
}
