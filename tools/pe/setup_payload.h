// The payload archive inside a setup program: resource "OSP" 101.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>
#include "tools/pe/pe_resources.h"

enum {
    SETUP_PAYLOAD_ID = 101,
    // A made setup's sections lie on page boundaries in the file as in memory: Wine then
    // maps the payload from the file page by page as it is touched, as Windows does,
    // instead of reading all of it at start-up.
    SETUP_FILE_ALIGNMENT = 0x1000,
};
#define SETUP_PAYLOAD_TYPE "OSP"

// Finds the payload in the program held in bytes: 0 with *at and *size set; 1 with
// error set when it is not a PE image or has no payload resource.
int findSetupPayload(const unsigned char* bytes, size_t size, size_t* at, uint32_t* payloadSize,
                     std::string* error);

// Puts payload into resources as "OSP" 101: in place of the one there, or as a new
// resource in the language the program's other resources use.
void putSetupPayload(std::vector<PeResource>* resources, std::vector<unsigned char> payload);
// The same for a payload of size bytes held outside (PeResource::outside).
void putOutsideSetupPayload(std::vector<PeResource>* resources, uint32_t size);
