/*
 * Finds, replaces or adds the one resource with the payload's type and name. Reading goes from raw
 * bytes through readPeImage and readPeResources to a file offset and size, while writing only
 * edits the list that rewriteResources takes. Both put functions get their entry from payloadSlot,
 * so a payload already listed keeps its place and language.
 */
#include "tools/pe/setup_payload.h"

namespace {

enum { ENGLISH_US = 0x409 };  // what the resource compiler gives when a script names none

// The pointer goes into the vector's storage and holds only until the list next grows.
PeResource* payloadSlot(std::vector<PeResource>* resources) {
    int i = findResource(*resources, resourceKey(SETUP_PAYLOAD_TYPE), resourceKey(SETUP_PAYLOAD_ID));
    if (i < 0) {
        uint16_t language = resources->empty() ? (uint16_t)ENGLISH_US : resources->front().language;
        resources->push_back({resourceKey(SETUP_PAYLOAD_TYPE), resourceKey(SETUP_PAYLOAD_ID), language, 0, 0, 0, {}});
        i = (int)resources->size() - 1;
    }
    return &(*resources)[i];
}

}  // namespace

int findSetupPayload(const unsigned char* bytes, size_t size, size_t* at, uint32_t* payloadSize,
                     std::string* error) {
    PeImage image;
    std::vector<PeResource> resources;
    if (readPeImage(bytes, size, &image, error) || readPeResources(image, &resources, error)) return 1;
    int i = findResource(resources, resourceKey(SETUP_PAYLOAD_TYPE), resourceKey(SETUP_PAYLOAD_ID));
    if (i < 0) return *error = "a Windows program without a payload (resource OSP 101)", 1;
    *at = resources[i].dataAt;
    *payloadSize = resources[i].dataSize;
    return 0;
}

void putSetupPayload(std::vector<PeResource>* resources, std::vector<unsigned char> payload) {
    PeResource* slot = payloadSlot(resources);
    slot->data = std::move(payload);
    // An earlier putOutsideSetupPayload may have marked this entry.
    slot->outside = 0;
}

void putOutsideSetupPayload(std::vector<PeResource>* resources, uint32_t size) {
    PeResource* slot = payloadSlot(resources);
    slot->data.clear();
    slot->dataSize = size;
    slot->outside = 1;
}
