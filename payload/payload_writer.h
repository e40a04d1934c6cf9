// Builds payload archives in memory (host tools and tests).
#pragma once
#include <stdint.h>
#include <string>
#include <vector>
#include "payload/payload_reader.h"

struct PackEntry {
    uint32_t stage;
    std::string name;
    std::vector<unsigned char> content;  // uncompressed
    uint64_t fileTime;                   // FILETIME, 0 for none
    int mayDeflate;                      // 1: deflate when that makes the data smaller
};

// Told, as a deflate goes on, how many bytes of the input it has taken so far.
struct DeflateWatch {
    void (*taken)(void* context, size_t bytes);
    void* context;
};

// Raw deflate (no zlib header or trailer) at the highest level; empty on failure.
std::vector<unsigned char> deflateRaw(const std::vector<unsigned char>& in, const DeflateWatch* watch = nullptr);

// A stored entry whose content is text followed by its NUL: properties ("?Name"),
// folders (empty text) and links (the command).
PackEntry textEntry(uint32_t stage, const std::string& name, const std::string& text);

enum { PACK_DEFLATE = 0, PACK_LZMA = 1 };

// How an archive is written. Version 1 is what every setup reads; version 2 stores a
// content that occurs again once (later entries name the first one's data) and may
// compress with LZMA.
struct PackOptions {
    uint16_t formatVersion;  // PAYLOAD_FORMAT_PLAIN or 2
    int compression;         // PACK_DEFLATE, or PACK_LZMA (version 2)
    // The LZMA compressor, for PACK_LZMA: compressLzma (payload/lzma_encoder.h), which
    // only the host tools link.
    std::vector<unsigned char> (*lzma)(const unsigned char* in, size_t length);
};
const PackOptions plainPackOptions = {1, PACK_DEFLATE, nullptr};

// Lays out header, entries and directory. 0 on success; 1 with error set when an
// entry's name does not fit its 16-bit length, the archive passes 4 GB or the options
// are not a form the readers know. The sink, when given, hears the bytes of content
// laid out so far (of all entries' content).
int buildArchive(const std::vector<PackEntry>& entries, std::vector<unsigned char>* archive,
                 std::string* error, const ProgressSink* sink = nullptr,
                 const PackOptions& options = plainPackOptions);
