/*
 * Opens the archive held in the module's "OSP" resource, answering 1 when the resource cannot be
 * had.
 */
#include "payload/payload_resource.h"
#include "app/setup_state.h"

int openPayload() {
    HRSRC found = FindResourceA(setup.instance, MAKEINTRESOURCEA(setup.payloadResourceId), "OSP");
    if (!found) return 1;
    // Resource memory stays mapped as long as its module is loaded, so nothing is released here.
    HGLOBAL loaded = LoadResource(setup.instance, found);
    const void* block = loaded ? LockResource(loaded) : nullptr;
    if (!block) return 1;
    return openArchive(&payload, block, (uint32_t)SizeofResource(setup.instance, found));
}
