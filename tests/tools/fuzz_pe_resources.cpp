// libFuzzer target: an arbitrary file read as a PE image, its resource tree walked,
// the payload looked up, an icon group replaced and the resources written again, at
// the program's own file alignment or at the page alignment of made setups.
#include <stdint.h>
#include <string>
#include <vector>
#include "tools/pe/icon_group.h"
#include "tools/pe/setup_payload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PeImage image;
    std::vector<PeResource> resources;
    std::string error;
    size_t at;
    uint32_t payloadSize;
    findSetupPayload(data, size, &at, &payloadSize, &error);
    if (readPeImage(data, size, &image, &error) || readPeResources(image, &resources, &error)) return 0;
    for (const PeResource& r : resources)
        if (resourceSize(r)) (void)resourceBytes(image, r)[resourceSize(r) - 1];
    // The file's own tail doubles as an icon file, so broken icons are tried too.
    size_t icoAt = size > 64 ? size - 64 : 0;
    replaceIconGroup(image, &resources, data + icoAt, size - icoAt, &error);
    putSetupPayload(&resources, std::vector<unsigned char>(data, data + (size < 100 ? size : 100)));
    std::vector<unsigned char> out;
    // Both layouts: the program's own file alignment and the page alignment of made setups.
    uint32_t alignment = size & 1 ? (uint32_t)SETUP_FILE_ALIGNMENT : image.fileAlignment;
    if (rewriteResources(image, resources, alignment, &out, &error) == 0) {
        PeImage again;
        std::vector<PeResource> back;
        if (readPeImage(out.data(), out.size(), &again, &error) == 0) readPeResources(again, &back, &error);
    }
    return 0;
}
