// Builds payload archives (host tools and tests): streamed from the entries' sources to
// an output, deflated on several threads, in memory bounded by the number of threads
// rather than by the payload's size.
#pragma once
#include <stdint.h>
#include <string>
#include <vector>
#include "payload/lzma_encoder.h"
#include "payload/payload_reader.h"

struct PackEntry {
    uint32_t stage;
    std::string name;
    std::vector<unsigned char> content;  // uncompressed, when source is empty
    std::string source;                  // else the file read as the entry is packed ...
    uint64_t sourceSize = 0;             // ... which must still hold this many bytes
    uint64_t fileTime;                   // FILETIME, 0 for none
    int mayDeflate;                      // 1: deflate when that makes the data smaller
};

// The entry's content size, whichever holds it.
uint64_t packEntrySize(const PackEntry& entry);

// Raw deflate (no zlib header or trailer) of a whole content as the packer makes it for an
// entry of one piece; empty on failure.
std::vector<unsigned char> deflateRaw(const std::vector<unsigned char>& in);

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
    // The LZMA compressor, for PACK_LZMA: lzmaStreaming (payload/lzma_encoder.h), which
    // only the host tools link. It is fed a piece at a time, so that memory stays
    // bounded whatever an entry's size.
    const LzmaStreaming* lzma;
    // With PACK_LZMA: the `file` entries of each copy stage (those of ?CopyFirst to
    // ?CopyLast of control stage 2) go into one solid block per stage, one LZMA stream,
    // so that small files compress together. A content that occurs more than once stays
    // out of the block, stored once as its own entry that the others name.
    int solid;
    // Version 2 compresses its directory with the compression above where that makes it
    // smaller; 1 keeps its records as they are, as the first packers of version 2 did.
    int plainDirectory;
};
const PackOptions plainPackOptions = {1, PACK_DEFLATE, nullptr, 0, 0};

// Where an archive's bytes go. Mostly in order, but an entry's header is written after
// its data, and the data of an entry that deflate does not make smaller is written again.
// Answers 0, or anything else with errno set.
struct ArchiveOutput {
    int (*writeAt)(void* context, uint64_t at, const void* bytes, size_t size);
    void* context;
};

// An entry larger than this is deflated in independent pieces of this size, each primed
// with the 32 KiB before it, and joined into one raw deflate stream: the bytes depend on
// this size alone, never on the number of threads. A piece whose samples do not shrink
// at deflate's fastest level is not deflated at its highest (stored blocks keep the
// stream going); an entry that does not shrink as a whole is stored. An LZMA entry is
// one stream of its whole content, made on one thread a piece at a time; what comes out
// beyond a piece's size waits in an unnamed scratch file until it is written.
enum { PACK_PIECE_SIZE = 1 << 20 };

// Lays out header, entries and directory in the form options name into out on threads
// threads (0: one per processor; at most 32). 0 on success with *size set; 1 with error
// set when a source cannot be read or no longer holds its size, an entry's name does not
// fit its 16-bit length, the archive passes 4 GB, out fails or the options are not a
// form the readers know. The sink, when given, hears the bytes of content packed so far
// (of all entries' content), from one thread at a time. out may hold bytes past *size
// afterwards (a last entry stored again after a longer deflate): cut it there.
int writeArchive(const std::vector<PackEntry>& entries, const ArchiveOutput& out, const PackOptions& options,
                 unsigned threads, uint64_t* size, std::string* error, const ProgressSink* sink = nullptr);

// writeArchive into memory.
int buildArchive(const std::vector<PackEntry>& entries, std::vector<unsigned char>* archive,
                 std::string* error, const ProgressSink* sink = nullptr,
                 const PackOptions& options = plainPackOptions, unsigned threads = 0);
