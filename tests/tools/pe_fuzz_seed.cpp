// Writes seeds for the PE fuzz run: the small test image with a payload, a manifest
// and an icon group in its resources.
#include <stdio.h>
#include <string>
#include <vector>
#include "tests/tools/small_pe.h"
#include "tools/pe/setup_payload.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    SmallPe pe = makeSmallPe(1);
    PeImage image;
    std::string error;
    if (readPeImage(pe.bytes.data(), pe.bytes.size(), &image, &error)) return 1;
    std::vector<PeResource> resources = {
        {resourceKey(RESOURCE_TYPE_ICON), resourceKey(1), 0x409, 0, 0, 0, std::vector<unsigned char>(40, 7)},
        {resourceKey(RESOURCE_TYPE_GROUP_ICON), resourceKey(2102), 0x409, 0, 0, 0,
         {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 40, 0, 0, 0, 1, 0}},
        {resourceKey(24), resourceKey(1), 0x409, 0, 0, 0, std::vector<unsigned char>(30, 'm')},
    };
    putSetupPayload(&resources, std::vector<unsigned char>(200, 'p'));
    std::vector<unsigned char> out;
    if (rewriteResources(image, resources, image.fileAlignment, &out, &error)) return 1;
    FILE* f = fopen((std::string(argv[1]) + "/seed.exe").c_str(), "wb");
    if (!f || fwrite(out.data(), 1, out.size(), f) != out.size()) return 1;
    return fclose(f) != 0;
}
