#include "payload/payload_writer.h"
#include <string.h>
#include <zlib.h>
#include <map>
#include <utility>
#include "payload/payload_format.h"

namespace {

void appendHeader(std::vector<unsigned char>* archive, const PayloadEntryHeader& e) {
    size_t at = archive->size();
    archive->resize(at + e.headerLength);
    encodeEntryHeader(archive->data() + at, e);
}

// In units that fit 32 bits whatever the total.
void reportLaidOut(const ProgressSink* sink, uint64_t done, uint64_t total) {
    if (sink && sink->report) sink->report(sink->context, (uint32_t)(done >> 8), (uint32_t)(total >> 8));
}

struct ArchiveProgress {
    const ProgressSink* sink;
    uint64_t before, total;  // content laid out before this entry, and in all
};

void reportDeflated(void* context, size_t taken) {
    const ArchiveProgress* p = (const ArchiveProgress*)context;
    reportLaidOut(p->sink, p->before + taken, p->total);
}

}  // namespace

std::vector<unsigned char> deflateRaw(const std::vector<unsigned char>& in, const DeflateWatch* watch) {
    std::vector<unsigned char> out;
    z_stream s;
    memset(&s, 0, sizeof s);
    if (deflateInit2(&s, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return out;
    out.resize(deflateBound(&s, (uLong)in.size()));
    s.next_out = out.data();
    s.avail_out = (uInt)out.size();
    // Fed a chunk at a time so that a watcher hears of a large file's progress; without
    // flushes the stream is the same as from one call.
    const size_t chunk = 1 << 20;
    int r = Z_OK;
    for (size_t at = 0; r == Z_OK;) {
        size_t take = in.size() - at < chunk ? in.size() - at : chunk;
        s.next_in = (Bytef*)in.data() + at;
        s.avail_in = (uInt)take;
        r = deflate(&s, at + take == in.size() ? Z_FINISH : Z_NO_FLUSH);
        at += take - s.avail_in;
        if (watch && watch->taken) watch->taken(watch->context, at);
        if (r == Z_OK && s.avail_out == 0) break;  // the bound did not hold: store instead
    }
    out.resize(r == Z_STREAM_END ? s.total_out : 0);
    deflateEnd(&s);
    return out;
}

PackEntry textEntry(uint32_t stage, const std::string& name, const std::string& text) {
    PackEntry e;
    e.stage = stage;
    e.name = name;
    e.content.assign(text.begin(), text.end());
    e.content.push_back(0);
    e.fileTime = 0;
    e.mayDeflate = 0;
    return e;
}

namespace {

// The data an entry's content is stored as, and its flags.
std::vector<unsigned char> packedData(const PackEntry& p, const PackOptions& options, const DeflateWatch* watch,
                                      uint16_t* flags) {
    std::vector<unsigned char> packed;
    *flags = PAYLOAD_FLAG_STORED;
    if (!p.mayDeflate || p.content.empty()) return p.content;
    int lzma = options.compression == PACK_LZMA;
    packed = lzma ? options.lzma(p.content.data(), p.content.size()) : deflateRaw(p.content, watch);
    if (packed.empty() || packed.size() >= p.content.size()) return p.content;
    *flags = lzma ? PAYLOAD_FLAG_LZMA : PAYLOAD_FLAG_DEFLATED;
    return packed;
}

// Earlier entries by content, for version 2: the first entry that holds each content,
// keyed by its CRC, size and whether it may be compressed (a stored entry stays stored).
struct FirstHolders {
    std::multimap<std::pair<uint64_t, uint32_t>, size_t> byKey;

    static std::pair<uint64_t, uint32_t> key(const PackEntry& p, uint32_t crc) {
        return {((uint64_t)p.content.size() << 1) | (p.mayDeflate ? 1 : 0), crc};
    }
    // The index of an earlier entry with the same content as p, or -1.
    long find(const std::vector<PackEntry>& entries, const PackEntry& p, uint32_t crc) const {
        auto range = byKey.equal_range(key(p, crc));
        for (auto i = range.first; i != range.second; ++i)
            if (entries[i->second].content == p.content) return (long)i->second;
        return -1;
    }
};

}  // namespace

int buildArchive(const std::vector<PackEntry>& entries, std::vector<unsigned char>* archive,
                 std::string* error, const ProgressSink* sink, const PackOptions& options) {
    if (options.formatVersion < PAYLOAD_FORMAT_PLAIN || options.formatVersion > PAYLOAD_FORMAT_VERSION) {
        *error = "unknown format version " + std::to_string(options.formatVersion);
        return 1;
    }
    if (options.compression == PACK_LZMA && (options.formatVersion < 2 || !options.lzma)) {
        *error = "LZMA needs format version 2";
        return 1;
    }
    FirstHolders holders;
    uint64_t total = 0, done = 0;
    for (const PackEntry& p : entries) total += p.content.size();
    std::vector<unsigned char>& out = *archive;
    out.assign(PAYLOAD_HEADER_SIZE, 0);
    memcpy(out.data(), payloadMagic, PAYLOAD_MAGIC_LENGTH);
    writeLe16(out.data() + ARCHIVE_AT_VERSION, options.formatVersion);
    std::vector<PayloadEntryHeader> headers;
    const uint64_t limit = 0xFFFFFFFFu;
    for (const PackEntry& p : entries) {
        if (p.name.size() + 1 > 0xFFFF) {
            *error = "entry name too long: " + p.name.substr(0, 40) + "...";
            return 1;
        }
        if (p.content.size() > limit) {
            *error = "entry larger than 4 GB: " + p.name;
            return 1;
        }
        uint32_t crc = (uint32_t)crc32(crc32(0L, Z_NULL, 0), p.content.data(), (uInt)p.content.size());
        // A content shorter than an entry header is not worth naming.
        int shareable = options.formatVersion >= 2 && p.content.size() >= PAYLOAD_ENTRY_FIXED_SIZE;
        long first = shareable ? holders.find(entries, p, crc) : -1;
        std::vector<unsigned char> data;
        PayloadEntryHeader e;
        if (first >= 0) {
            e = headers[(size_t)first];
            e.flags |= PAYLOAD_FLAG_SHARED;
            e.sharedWith = (uint32_t)first;
        } else {
            ArchiveProgress progress = {sink, done, total};
            DeflateWatch watch = {reportDeflated, &progress};
            data = packedData(p, options, &watch, &e.flags);
            e.sharedWith = 0;
            e.contentCrc = crc;
            e.storedSize = (uint32_t)data.size();
            e.unpackedSize = (uint32_t)p.content.size();
            if (shareable) holders.byKey.insert({FirstHolders::key(p, crc), headers.size()});
        }
        e.headerOffset = (uint32_t)out.size();
        e.nameLength = (uint16_t)(p.name.size() + 1);
        e.headerLength = PAYLOAD_ENTRY_FIXED_SIZE + e.nameLength;
        e.stage = p.stage;
        e.fileTime = p.fileTime;
        e.name = p.name.c_str();
        if (out.size() + e.headerLength + data.size() > limit) {
            *error = "archive larger than 4 GB";
            return 1;
        }
        appendHeader(&out, e);
        out.insert(out.end(), data.begin(), data.end());
        headers.push_back(e);
        done += p.content.size();
        reportLaidOut(sink, done, total);
    }
    uint32_t directoryOffset = (uint32_t)out.size();
    for (const PayloadEntryHeader& e : headers) appendHeader(&out, e);
    if (out.size() > limit) {
        *error = "archive larger than 4 GB";
        return 1;
    }
    unsigned char* h = out.data();
    writeLe32(h + ARCHIVE_AT_SIZE, (uint32_t)out.size());
    writeLe32(h + ARCHIVE_AT_ENTRY_COUNT, (uint32_t)headers.size());
    writeLe32(h + ARCHIVE_AT_DIRECTORY_OFFSET, directoryOffset);
    writeLe32(h + ARCHIVE_AT_DIRECTORY_SIZE, (uint32_t)out.size() - directoryOffset);
    uint32_t crc = (uint32_t)crc32(crc32(0L, Z_NULL, 0), h + PAYLOAD_CRC_START,
                                   (uInt)(out.size() - PAYLOAD_CRC_START));
    writeLe32(h + ARCHIVE_AT_CRC, crc);
    return 0;
}
