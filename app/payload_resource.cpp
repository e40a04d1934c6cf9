#include "app/payload_resource.h"
#include "app/setup_state.h"
#include "payload/payload_file.h"

int openPayload() {
    HRSRC found = FindResourceA(setup.instance, MAKEINTRESOURCEA(setup.payloadResourceId), "OSP");
    if (!found) return 1;
    HGLOBAL loaded = LoadResource(setup.instance, found);
    const void* block = loaded ? LockResource(loaded) : nullptr;
    if (!block) return 1;
    if (openArchive(&payload, block, (uint32_t)SizeofResource(setup.instance, found))) return 1;
    // Without the file the block serves for everything, as it can.
    readPayloadFromFile(setup.instance, &payload);
    return 0;
}
