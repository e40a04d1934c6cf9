// The resources of a PE image as a flat list, read from and laid out into the
// three-level resource tree (type, name, language) of the .rsrc section.
#pragma once
#include <stdint.h>
#include <string>
#include <vector>
#include "tools/pe/pe_image.h"
#include "tools/pe/pe_layout.h"

enum { RESOURCE_TYPE_ICON = 3, RESOURCE_TYPE_GROUP_ICON = 14 };

// A type or name: a number, or (when text is not empty) a UTF-16 name.
struct ResourceKey {
    uint32_t id;
    std::vector<uint16_t> text;
};

struct PeResource {
    ResourceKey type, name;
    uint16_t language;
    uint32_t codePage;
    size_t dataAt;                    // file offset of the data in the image read
    uint32_t dataSize;
    std::vector<unsigned char> data;  // the data of a resource that replaces the image's
    // 1: dataSize bytes held elsewhere (a payload too large for memory), laid out last in
    // the section as the gap that rewriteResources leaves for them.
    int outside = 0;
};

ResourceKey resourceKey(uint32_t id);
ResourceKey resourceKey(const char* ascii);
int sameKey(const ResourceKey& a, const ResourceKey& b);

// Reads every resource of image, in tree order. 0 on success (also for an image
// without resources); 1 with error set when the tree is broken.
int readPeResources(const PeImage& image, std::vector<PeResource>* resources, std::string* error);

// The data of r: its own, or the image's when it has none of its own.
const unsigned char* resourceBytes(const PeImage& image, const PeResource& r);
uint32_t resourceSize(const PeResource& r);

// The index in resources of the first of that type and name, -1 for none.
int findResource(const std::vector<PeResource>& resources, const ResourceKey& type, const ResourceKey& name);

// Writes image with its resource section replaced by resources (data from the image
// or from PeResource::data) into out, laid out in the file at fileAlignment (see
// relayoutPeImage: the sections after the resources move, the sizes, data directories
// and checksum are set again, and a signature is dropped). 0 on success; 1 with error
// set when the image cannot take a new resource section. A resource held outside (at
// most one) needs gap, which then tells where its bytes go (relayoutPeImage).
int rewriteResources(const PeImage& image, const std::vector<PeResource>& resources, uint32_t fileAlignment,
                     std::vector<unsigned char>* out, std::string* error, PeGap* gap = nullptr);
