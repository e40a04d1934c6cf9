#include "payload/payload_writer.h"
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>
#include <atomic>
#include <fstream>
#include <map>
#include <memory>
#include <utility>
#include "common/little_endian.h"
#include "common/worker_threads.h"
#include "payload/lzma_decoder.h"
#include "payload/lzma_encoder.h"
#include "payload/lzma_pieces.h"
#include "payload/payload_format.h"
#include "common/ascii_case.h"
#ifdef JOV_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace {

const uint64_t archiveLimit = 0xFFFFFFFFu;
const uint32_t dictionarySize = 32768;  // deflate's window
const uint32_t pieceSize = PACK_PIECE_SIZE;
// Each thread holds about three pieces (its input, its output, one more waiting to be
// written) and a deflater: at most about 110 MB with this many, however many processors.
const unsigned packMostThreads = 32;

const uint32_t sampleSize = 65536;  // twice the window: a sample finds what deflate could

// Deflates size bytes at in at level, primed with the dictionary before it; the last
// piece of an entry ends the stream, the others end on a byte boundary with a sync flush
// so that the next piece's stream may follow them. Empty on failure.
std::vector<unsigned char> deflatePiece(const unsigned char* in, size_t size, const unsigned char* dictionary,
                                        uint32_t dictionaryLength, int last, int level = 9) {
    std::vector<unsigned char> out;
    z_stream s;
    memset(&s, 0, sizeof s);
    if (deflateInit2(&s, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return out;
    if (dictionaryLength && deflateSetDictionary(&s, dictionary, dictionaryLength) != Z_OK) {
        deflateEnd(&s);
        return out;
    }
    out.resize(deflateBound(&s, (uLong)size) + 16);  // the bound leaves out the flush marker
    s.next_in = (Bytef*)in;
    s.avail_in = (uInt)size;
    s.next_out = out.data();
    s.avail_out = (uInt)out.size();
    int r = deflate(&s, last ? Z_FINISH : Z_SYNC_FLUSH);
    int done = last ? r == Z_STREAM_END : r == Z_OK && s.avail_in == 0 && s.avail_out > 0;
    out.resize(done ? s.total_out : 0);
    deflateEnd(&s);
    return out;
}

// Deflates a whole content into one raw deflate stream with libdeflate's slowest level,
// which on a product's files comes out about 2% smaller than zlib's highest: the same
// format, so the setup inflates it as any other. Pieces of a larger entry stay with
// zlib, which can prime each one with the window before it. Empty on failure.
// (The setup's own tests under Wine build this writer without libdeflate: zlib there.)
std::vector<unsigned char> deflateWhole(const unsigned char* in, size_t size) {
#ifndef JOV_LIBDEFLATE
    return deflatePiece(in, size, nullptr, 0, 1);
#else
    std::vector<unsigned char> out;
    libdeflate_compressor* c = libdeflate_alloc_compressor(12);
    if (!c) return out;
    out.resize(libdeflate_deflate_compress_bound(c, size));
    out.resize(libdeflate_deflate_compress(c, in, size, out.data(), out.size()));
    libdeflate_free_compressor(c);
    return out;
#endif
}

// Copies length bytes of the entry's content from offset into buffer. 0, or 1 with error.
int readContent(const PackEntry& e, uint64_t offset, unsigned char* buffer, size_t length, std::string* error) {
    if (e.source.empty()) {
        if (length) memcpy(buffer, e.content.data() + offset, length);
        return 0;
    }
    std::ifstream in(e.source, std::ios::binary);
    if (!in) return *error = "cannot read " + e.source + ": " + strerror(errno), 1;
    in.seekg((std::streamoff)offset);
    in.read((char*)buffer, (std::streamsize)length);
    if ((size_t)in.gcount() == length) return 0;
    *error = in.bad() ? "cannot read " + e.source + ": " + strerror(errno)
                      : e.source + ": the file became shorter while it was packed";
    return 1;
}

// One piece of one entry: at most PACK_PIECE_SIZE bytes of its content, or the whole of
// an LZMA entry, or one piece of a pieced one (payload/lzma_pieces.h).
struct Job {
    size_t entry;
    uint64_t offset;
    uint32_t length;
    int first, last;
    uint64_t cost;  // the memory it takes until it is written: content, result, encoder
};

// Jobs are started while what those under way and waiting take stays within this, or
// alone. Deflate's pieces never reach it (two per thread); LZMA entries, whose encoder
// takes about eleven times its dictionary (88 MB from 8 MB of content on), are made a
// few at a time.
const uint64_t costBudget = 160ull << 20;

// What a job made: the bytes to write, with the CRCs of the content they stand for and of
// themselves. An LZMA entry's bytes beyond the last piece's size wait in a scratch file.
struct Piece {
    std::shared_ptr<FILE> spill;  // the first spilled bytes, when there are any
    uint64_t spilled = 0;
    std::vector<unsigned char> bytes;  // the rest
    uint32_t contentCrc, bytesCrc;
    int compressed;  // 0: the bytes are the content itself
    int branches = 0;  // LZMA of the content after the x86 branch conversion
    std::string fault;
};

void appendLe32(std::vector<unsigned char>* bytes, uint32_t value) {
    unsigned char field[4];
    writeLe32(field, value);
    bytes->insert(bytes->end(), field, field + 4);
}

uint32_t crcOf(const unsigned char* bytes, size_t size) {
    uint32_t crc = (uint32_t)crc32(0L, Z_NULL, 0);
    // zlib's length is 32 bits wide at most on some systems: a piece is far smaller.
    return (uint32_t)crc32(crc, bytes, (uInt)size);
}

// Whether deflate at its highest level is not worth trying: three samples of the piece,
// at its start, middle and end, do not shrink at the fastest level. Media and archives
// inside a product do not shrink, and deflating them slowly only to store them after all
// would take a third of a big product's time.
int looksIncompressible(const unsigned char* in, size_t size) {
    if (size < 4 * sampleSize) return 0;
    const size_t at[] = {0, size / 2, size - sampleSize};
    for (size_t from : at)
        if (deflatePiece(in + from, sampleSize, nullptr, 0, 1, 1).size() < sampleSize - sampleSize / 32) return 0;
    return 1;
}

// Whether the entry is compressed with LZMA, if at all: one stream of its whole content,
// or of each of its pieces when it is larger than LZMA_PIECED_ABOVE.
int inLzma(const PackEntry& e, const PackOptions& options) {
    return e.mayDeflate && options.compression == PACK_LZMA;
}

int inLzmaPieces(const PackEntry& e, const PackOptions& options) {
    return inLzma(e, options) && packEntrySize(e) > LZMA_PIECED_ABOVE;
}

// Moves the bytes made so far into the piece's scratch file. 0, or 1 with its fault.
int spillBytes(Piece* piece) {
    if (!piece->spill) piece->spill.reset(tmpfile(), fclose);
    size_t size = piece->bytes.size();
    if (!piece->spill || fwrite(piece->bytes.data(), 1, size, piece->spill.get()) != size)
        return piece->fault = std::string("cannot write a scratch file: ") + strerror(errno), 1;
    piece->bytesCrc = (uint32_t)crc32_combine(piece->bytesCrc, crcOf(piece->bytes.data(), size), (z_off_t)size);
    piece->spilled += size;
    piece->bytes.clear();
    return 0;
}

// An LZMA entry: one stream of its content, made whole when it fits one piece (with
// the smallest of a few models), else read and compressed a piece at a time.
void runLzmaJob(const PackEntry& e, const PackOptions& options, const Job& job, Piece* piece) {
    const LzmaStreaming& lzma = *options.lzma;
    piece->compressed = 1;  // stored instead, once written, when it is not smaller (finishEntry)
    if (job.first && job.last && job.length <= pieceSize) {
        std::vector<unsigned char> input(job.length);
        if (readContent(e, job.offset, input.data(), job.length, &piece->fault)) return;
        piece->contentCrc = crcOf(input.data(), job.length);
        piece->bytes = lzma.smallest(input.data(), job.length, &piece->branches);
        if (piece->bytes.empty()) piece->fault = "LZMA compression failed: " + e.name;
        piece->bytesCrc = crcOf(piece->bytes.data(), piece->bytes.size());
        return;
    }
    piece->bytes.resize(LZMA_HEADER_SIZE);
    LzmaEncoder* encoder = lzma.open(job.length, piece->bytes.data());
    if (!encoder) {
        piece->fault = "LZMA compression failed: " + e.name;
        return;
    }
    piece->contentCrc = piece->bytesCrc = crcOf(nullptr, 0);
    std::vector<unsigned char> input;
    for (uint32_t done = 0; done < job.length && piece->fault.empty();) {
        uint32_t length = job.length - done < pieceSize ? job.length - done : pieceSize;
        input.resize(length);
        if (readContent(e, job.offset + done, input.data(), length, &piece->fault)) break;
        done += length;
        piece->contentCrc = (uint32_t)crc32_combine(piece->contentCrc, crcOf(input.data(), length), (z_off_t)length);
        if (lzma.encode(encoder, input.data(), length, done == job.length, &piece->bytes))
            piece->fault = "LZMA compression failed: " + e.name;
        else if (piece->bytes.size() >= pieceSize)
            spillBytes(piece);
    }
    lzma.close(encoder);
    size_t size = piece->bytes.size();
    piece->bytesCrc = (uint32_t)crc32_combine(piece->bytesCrc, crcOf(piece->bytes.data(), size), (z_off_t)size);
    if (piece->spill && fflush(piece->spill.get()))
        piece->fault = std::string("cannot write a scratch file: ") + strerror(errno);
}

void runJob(const std::vector<PackEntry>& entries, const PackOptions& options, const Job& job, Piece* piece) {
    const PackEntry& e = entries[job.entry];
    int compressing = e.mayDeflate && packEntrySize(e) > 0;
    if (compressing && inLzma(e, options)) return runLzmaJob(e, options, job, piece);
    uint32_t before = !compressing ? 0 : job.offset < dictionarySize ? (uint32_t)job.offset : dictionarySize;
    std::vector<unsigned char> input(before + (size_t)job.length);
    if (readContent(e, job.offset - before, input.data(), input.size(), &piece->fault)) return;
    const unsigned char* content = input.data() + (input.size() - job.length);
    piece->contentCrc = crcOf(content, job.length);
    int whole = job.first && job.last;
    if (compressing && looksIncompressible(content, job.length)) {
        // Stored blocks keep the stream going when other pieces of the entry shrink.
        compressing = !whole;
        if (compressing) piece->bytes = deflatePiece(content, job.length, nullptr, 0, job.last, 0);
    } else if (compressing) {
        piece->bytes = whole ? deflateWhole(content, job.length)
                             : deflatePiece(content, job.length, input.data(), before, job.last);
    }
    // A whole entry in one piece is stored here when compression does not make it
    // smaller; an entry of several pieces only once all of them are known.
    piece->compressed = compressing && !piece->bytes.empty() && (!whole || piece->bytes.size() < job.length);
    if (piece->compressed) {
        piece->bytesCrc = crcOf(piece->bytes.data(), piece->bytes.size());
    } else {
        input.erase(input.begin(), input.end() - job.length);
        piece->bytes.swap(input);
        piece->bytesCrc = piece->contentCrc;
    }
}

// The entry being written: its header goes before its data once both are known.
struct Written {
    uint64_t headerAt, dataAt, stored;
    uint32_t contentCrc, bytesCrc;
    int anyCompressed, allCompressed;
    std::vector<unsigned char> pieceTable;  // of a pieced LZMA entry: its streams' sizes so far
    int branches;  // Piece::branches of its one piece
};

// A finished piece waiting for its turn to be written.
struct Slot {
    Piece piece;
    std::atomic<int> done{0};
};

struct Packing {
    const std::vector<PackEntry>& entries;
    PackOptions options;
    ArchiveOutput out;
    const ProgressSink* sink;
    std::vector<Job> jobs;
    // Pieces made ahead of the writer, at most window of them: the bound on memory. Job i
    // waits in slot i % window.
    size_t window;
    std::unique_ptr<Slot[]> slots;
    std::atomic<size_t> claimed{0}, written{0};
    std::atomic<uint64_t> cost{0};  // of the jobs claimed and not yet written
    std::atomic<int> writing{0}, failed{0};
    std::string error;

    // Only the thread that is writing touches these.
    uint64_t at = PAYLOAD_HEADER_SIZE;  // end of what is laid out
    uint32_t archiveCrc = 0;            // of the bytes from PAYLOAD_HEADER_SIZE to at
    uint64_t total = 0, packed = 0;     // content bytes in all and so far
    Written entry{};
    std::vector<PayloadEntryHeader> headers;  // by entry index
    // With options.solid: 1 for the entries that go into their stage's solid block.
    std::vector<char> inBlock;
    // Version 2: the first entry that holds each content, by its size, whether it may be
    // compressed (a stored entry stays stored) and its CRC.
    std::multimap<std::pair<uint64_t, uint32_t>, size_t> holders;

    explicit Packing(const std::vector<PackEntry>& e) : entries(e) {}
};

int outputFailed(Packing* p, const std::string& what) {
    p->error = what + ": " + strerror(errno);
    return 1;
}

int writeBytes(Packing* p, uint64_t at, const unsigned char* bytes, size_t size) {
    if (size && p->out.writeAt(p->out.context, at, bytes, size)) return outputFailed(p, "cannot write the archive");
    return 0;
}

void reportPacked(const Packing& p) {
    // In units that fit 32 bits whatever the total.
    if (p.sink && p.sink->report) p.sink->report(p.sink->context, (uint32_t)(p.packed >> 8), (uint32_t)(p.total >> 8));
}

// Writes the content of an entry that deflate did not make smaller again, as it is.
int storeAgain(Packing* p, const PackEntry& e) {
    std::vector<unsigned char> buffer;
    uint64_t size = packEntrySize(e);
    for (uint64_t done = 0; done < size;) {
        size_t length = size - done < pieceSize ? (size_t)(size - done) : pieceSize;
        buffer.resize(length);
        if (readContent(e, done, buffer.data(), length, &p->error) ||
            writeBytes(p, p->entry.dataAt + done, buffer.data(), length))
            return 1;
        done += length;
    }
    p->entry.stored = size;
    p->entry.bytesCrc = p->entry.contentCrc;
    return 0;
}

// 1 when the two entries hold the same bytes, 0 when not, -1 with p->error when one
// cannot be read.
int sameContent(Packing* p, const PackEntry& a, const PackEntry& b) {
    uint64_t size = packEntrySize(a);
    if (size != packEntrySize(b)) return 0;
    std::vector<unsigned char> x, y;
    for (uint64_t done = 0; done < size;) {
        size_t length = size - done < pieceSize ? (size_t)(size - done) : pieceSize;
        x.resize(length), y.resize(length);
        if (readContent(a, done, x.data(), length, &p->error) || readContent(b, done, y.data(), length, &p->error))
            return -1;
        if (memcmp(x.data(), y.data(), length)) return 0;
        done += length;
    }
    return 1;
}

// Version 2 stores a content that occurs again once: the index of an earlier entry with
// the content of e (its CRC w.contentCrc), or -1, or -2 with p->error when one cannot be
// read. A content shorter than an entry header is not worth naming.
long firstHolder(Packing* p, size_t index, const PackEntry& e, const Written& w) {
    uint64_t size = packEntrySize(e);
    if (p->options.formatVersion < 2 || size < PAYLOAD_ENTRY_FIXED_SIZE) return -1;
    std::pair<uint64_t, uint32_t> key((size << 1) | (e.mayDeflate ? 1 : 0), w.contentCrc);
    auto range = p->holders.equal_range(key);
    for (auto i = range.first; i != range.second; ++i) {
        int same = sameContent(p, p->entries[i->second], e);
        if (same) return same < 0 ? -2 : (long)i->second;
    }
    p->holders.insert({key, index});
    return -1;
}

int finishEntry(Packing* p, size_t index) {
    const PackEntry& e = p->entries[index];
    Written& w = p->entry;
    long first = firstHolder(p, index, e, w);
    if (first == -2) return 1;
    int pieced = first < 0 && inLzmaPieces(e, p->options) && w.allCompressed;
    if (pieced) {
        // The streams' table follows them, and counts in the size compared below.
        appendLe32(&w.pieceTable, LZMA_PIECE_SIZE);
        if (w.stored + w.pieceTable.size() < packEntrySize(e)) {
            if (writeBytes(p, w.dataAt + w.stored, w.pieceTable.data(), w.pieceTable.size())) return 1;
            w.bytesCrc = (uint32_t)crc32_combine(w.bytesCrc, crcOf(w.pieceTable.data(), w.pieceTable.size()),
                                                 (z_off_t)w.pieceTable.size());
        }
        w.stored += w.pieceTable.size();
    }
    // Compressed when every piece is and together they are smaller; otherwise what
    // compressed pieces were written gives way to the content. An entry that names an
    // earlier one's data leaves what it wrote to the next entry.
    int compressed = w.allCompressed && w.stored < packEntrySize(e);
    if (first < 0 && !compressed && w.anyCompressed && storeAgain(p, e)) return 1;
    PayloadEntryHeader h;
    if (first >= 0) {
        h = p->headers[(size_t)first];
        h.flags |= PAYLOAD_FLAG_SHARED;
        h.sharedWith = (uint32_t)first;
        w.stored = 0;
        w.bytesCrc = crcOf(nullptr, 0);
    } else {
        h.contentCrc = w.contentCrc;
        h.storedSize = (uint32_t)w.stored;
        h.unpackedSize = (uint32_t)packEntrySize(e);
        h.flags = !compressed ? PAYLOAD_FLAG_STORED
                  : pieced    ? PAYLOAD_FLAG_LZMA | PAYLOAD_FLAG_PIECES
                  : inLzma(e, p->options) ? PAYLOAD_FLAG_LZMA : PAYLOAD_FLAG_DEFLATED;
        if (compressed && !pieced && w.branches) h.flags |= PAYLOAD_FLAG_X86;
        h.sharedWith = 0;
    }
    h.nameLength = (uint16_t)(e.name.size() + 1);
    h.headerLength = PAYLOAD_ENTRY_FIXED_SIZE + h.nameLength;
    h.stage = e.stage;
    h.fileTime = e.fileTime;
    h.name = e.name.c_str();
    if (p->options.formatVersion >= 2) {
        // No inline header: the record names where the data starts (a shared entry's,
        // its first holder's, which the copied record already holds).
        if (first < 0) h.headerOffset = (uint32_t)w.dataAt;
        h.dataOffset = h.headerOffset;
    } else {
        h.headerOffset = (uint32_t)w.headerAt;
        h.dataOffset = h.headerOffset + h.headerLength;
        std::vector<unsigned char> header(h.headerLength);
        encodeEntryHeader(header.data(), h);
        if (writeBytes(p, w.headerAt, header.data(), header.size())) return 1;
        p->archiveCrc = (uint32_t)crc32_combine(p->archiveCrc, crcOf(header.data(), header.size()), (z_off_t)header.size());
    }
    p->archiveCrc = (uint32_t)crc32_combine(p->archiveCrc, w.bytesCrc, (z_off_t)w.stored);
    p->at = w.dataAt + w.stored;
    p->headers[index] = h;
    return 0;
}

// Writes a piece's spilled bytes at at, a piece's size at a time.
int copySpill(Packing* p, const Piece& piece, uint64_t at) {
    std::vector<unsigned char> buffer(pieceSize);
    rewind(piece.spill.get());
    for (uint64_t done = 0; done < piece.spilled;) {
        size_t length = piece.spilled - done < pieceSize ? (size_t)(piece.spilled - done) : pieceSize;
        if (fread(buffer.data(), 1, length, piece.spill.get()) != length)
            return p->error = std::string("cannot read a scratch file: ") + strerror(errno), 1;
        if (writeBytes(p, at + done, buffer.data(), length)) return 1;
        done += length;
    }
    return 0;
}

// Lays out one finished piece after those before it.
int writePiece(Packing* p, const Job& job, const Piece& piece) {
    if (!piece.fault.empty()) return p->error = piece.fault, 1;
    const PackEntry& e = p->entries[job.entry];
    Written& w = p->entry;
    if (job.first) {
        w.headerAt = p->at;
        w.dataAt = p->at + (p->options.formatVersion >= 2 ? 0 : PAYLOAD_ENTRY_FIXED_SIZE + e.name.size() + 1);
        w.stored = 0;
        w.contentCrc = w.bytesCrc = crcOf(nullptr, 0);
        w.anyCompressed = 0;
        w.allCompressed = 1;
        w.pieceTable.clear();
    }
    uint64_t size = piece.spilled + piece.bytes.size();
    if (w.dataAt + w.stored + size > archiveLimit) return p->error = "archive larger than 4 GB", 1;
    if (piece.spill && copySpill(p, piece, w.dataAt + w.stored)) return 1;
    if (writeBytes(p, w.dataAt + w.stored + piece.spilled, piece.bytes.data(), piece.bytes.size())) return 1;
    w.stored += size;
    if (inLzmaPieces(e, p->options)) appendLe32(&w.pieceTable, (uint32_t)size);
    w.contentCrc = (uint32_t)crc32_combine(w.contentCrc, piece.contentCrc, (z_off_t)job.length);
    w.bytesCrc = (uint32_t)crc32_combine(w.bytesCrc, piece.bytesCrc, (z_off_t)size);
    w.branches = piece.branches;
    w.anyCompressed |= piece.compressed;
    w.allCompressed &= piece.compressed;
    p->packed += job.length;
    if (job.last && finishEntry(p, job.entry)) return 1;
    reportPacked(*p);
    return 0;
}

// Writes the finished pieces that are next in order, unless another thread is at it.
void writeReady(Packing* p) {
    while (!p->failed) {
        int idle = 0;
        if (!p->writing.compare_exchange_strong(idle, 1)) return;
        size_t w = p->written;
        while (w < p->jobs.size() && p->slots[w % p->window].done.load(std::memory_order_acquire)) {
            Slot& slot = p->slots[w % p->window];
            if (writePiece(p, p->jobs[w], slot.piece)) {
                p->failed = 1;
                break;
            }
            slot.piece = Piece();
            slot.done = 0;
            p->cost -= p->jobs[w].cost;
            p->written.store(++w, std::memory_order_release);
        }
        p->writing = 0;
        // A piece finished while the writing was ending would wait for the next one.
        if (w >= p->jobs.size() || !p->slots[w % p->window].done.load(std::memory_order_acquire)) return;
    }
}

// Every thread makes pieces and writes the finished ones in order: any number of threads
// gives the same bytes.
void packOnThread(void* context) {
    Packing* p = (Packing*)context;
    while (!p->failed) {
        writeReady(p);
        if (p->written == p->jobs.size()) return;
        size_t index = p->claimed;
        uint64_t cost = index < p->jobs.size() ? p->jobs[index].cost : 0, taken = p->cost;
        if (index < p->jobs.size() && index < p->written + p->window && (!taken || taken + cost <= costBudget)) {
            if (!p->claimed.compare_exchange_weak(index, index + 1)) continue;
            p->cost += cost;
            Slot& slot = p->slots[index % p->window];
            runJob(p->entries, p->options, p->jobs[index], &slot.piece);
            slot.done.store(1, std::memory_order_release);
            continue;
        }
        pauseBriefly();  // the window is full, or the last pieces are being made
    }
}

// The copy stages that control stage 2 names, from its ?CopyFirst and ?CopyLast; false
// when it names none.
bool copyStages(const std::vector<PackEntry>& entries, uint32_t* first, uint32_t* last) {
    int found = 0;
    for (const PackEntry& e : entries) {
        if (e.stage != 2 || !e.source.empty() || e.content.empty()) continue;
        bool isFirst = compareIgnoringCase(e.name.c_str(), "?CopyFirst") == 0;
        if (!isFirst && compareIgnoringCase(e.name.c_str(), "?CopyLast") != 0) continue;
        unsigned long value = strtoul((const char*)e.content.data(), nullptr, 10);
        *(isFirst ? first : last) = (uint32_t)value;
        found |= isFirst ? 1 : 2;
    }
    return found == 3;
}

// Which entries go into a solid block: the copy stages' `file` entries, but not a
// content that occurs again (by size and CRC among all compressible entries), which is
// stored once outside and named by the others as without blocks, nor one whose start
// does not shrink at deflate's fastest level (media, archives), which LZMA would only
// grow: it is stored on its own. 0, or 1 with error.
int chooseBlockMembers(Packing* p) {
    const std::vector<PackEntry>& entries = p->entries;
    p->inBlock.assign(entries.size(), 0);
    uint32_t first = 1, last = 0;
    if (!p->options.solid || !copyStages(entries, &first, &last)) return 0;
    std::map<std::pair<uint64_t, uint32_t>, int> seen;
    std::vector<std::pair<uint64_t, uint32_t>> keys(entries.size());
    std::vector<unsigned char> buffer;
    for (size_t i = 0; i < entries.size(); i++) {
        const PackEntry& e = entries[i];
        uint64_t size = packEntrySize(e);
        if (!e.mayDeflate || size == 0) continue;
        uint32_t crc = crcOf(nullptr, 0);
        int shrinks = 0;
        for (uint64_t done = 0; done < size;) {
            size_t length = size - done < pieceSize ? (size_t)(size - done) : pieceSize;
            buffer.resize(length);
            if (readContent(e, done, buffer.data(), length, &p->error)) return 1;
            if (done == 0)
                shrinks = length >= 4 * sampleSize ? !looksIncompressible(buffer.data(), length)
                                                   : deflatePiece(buffer.data(), length, nullptr, 0, 1, 1).size() <
                                                         length - length / 32;
            crc = (uint32_t)crc32_combine(crc, crcOf(buffer.data(), length), (z_off_t)length);
            done += length;
        }
        keys[i] = {size, crc};
        seen[keys[i]]++;
        p->inBlock[i] = shrinks && e.stage >= first && e.stage <= last;
    }
    for (size_t i = 0; i < entries.size(); i++)
        if (p->inBlock[i] && keys[i].first >= PAYLOAD_ENTRY_FIXED_SIZE && seen[keys[i]] > 1) p->inBlock[i] = 0;
    return 0;
}

// Writes the bytes a block's stream has made so far at the end of what is laid out.
int flushBlock(Packing* p, std::vector<unsigned char>* made, uint64_t* stored) {
    if (p->at + made->size() > archiveLimit) return p->error = "archive larger than 4 GB", 1;
    if (writeBytes(p, p->at, made->data(), made->size())) return 1;
    p->archiveCrc = (uint32_t)crc32_combine(p->archiveCrc, crcOf(made->data(), made->size()), (z_off_t)made->size());
    p->at += made->size();
    *stored += made->size();
    made->clear();
    return 0;
}

// One stage's block: its members' contents through one LZMA stream, read and written a
// piece at a time, after everything else's data.
int writeBlock(Packing* p, const std::vector<size_t>& members) {
    uint64_t total = 0;
    for (size_t i : members) total += packEntrySize(p->entries[i]);
    if (total > archiveLimit) return p->error = "solid block larger than 4 GB", 1;
    std::vector<unsigned char> made(LZMA_HEADER_SIZE), buffer;
    const LzmaStreaming& lzma = *p->options.lzma;
    LzmaEncoder* encoder = lzma.open(total, made.data());
    if (!encoder) return p->error = "LZMA compression failed", 1;
    uint64_t start = p->at, stored = 0, offset = 0;
    int failed = 0;
    for (size_t k = 0; k < members.size() && !failed; k++) {
        const PackEntry& e = p->entries[members[k]];
        uint64_t size = packEntrySize(e);
        uint32_t crc = crcOf(nullptr, 0);
        for (uint64_t done = 0; done < size && !failed;) {
            size_t length = size - done < pieceSize ? (size_t)(size - done) : pieceSize;
            buffer.resize(length);
            done += length;
            failed = readContent(e, done - length, buffer.data(), length, &p->error);
            if (failed) break;
            crc = (uint32_t)crc32_combine(crc, crcOf(buffer.data(), length), (z_off_t)length);
            int last = k + 1 == members.size() && done == size;
            failed = lzma.encode(encoder, buffer.data(), length, last, &made) ? (p->error = "LZMA compression failed", 1)
                     : made.size() >= pieceSize                                ? flushBlock(p, &made, &stored)
                                                                                : 0;
            p->packed += length;
            reportPacked(*p);
        }
        PayloadEntryHeader h{};
        h.stage = e.stage;
        h.contentCrc = crc;
        h.unpackedSize = (uint32_t)size;
        h.fileTime = e.fileTime;
        h.flags = PAYLOAD_FLAG_SOLID | PAYLOAD_FLAG_LZMA;
        h.headerOffset = k == 0 ? (uint32_t)start : (uint32_t)offset;
        h.sharedWith = k == 0 ? (uint32_t)members.back() : (uint32_t)members[0];
        h.nameLength = (uint16_t)(e.name.size() + 1);
        h.headerLength = PAYLOAD_ENTRY_FIXED_SIZE + h.nameLength;
        h.name = e.name.c_str();
        h.dataOffset = h.headerOffset;
        p->headers[members[k]] = h;
        offset += size;
    }
    lzma.close(encoder);
    if (failed || flushBlock(p, &made, &stored)) return 1;
    if (stored > archiveLimit) return p->error = "solid block larger than 4 GB", 1;
    p->headers[members[0]].storedSize = (uint32_t)stored;
    return 0;
}

// Every stage's block, in the order of their first members.
int writeBlocks(Packing* p) {
    std::map<uint32_t, std::vector<size_t>> byStage;
    std::vector<uint32_t> order;
    for (size_t i = 0; i < p->entries.size(); i++) {
        if (!p->inBlock[i]) continue;
        std::vector<size_t>& members = byStage[p->entries[i].stage];
        if (members.empty()) order.push_back(p->entries[i].stage);
        members.push_back(i);
    }
    for (uint32_t stage : order)
        if (writeBlock(p, byStage[stage])) return 1;
    return 0;
}

int writeDirectory(Packing* p, uint64_t* size) {
    std::vector<unsigned char> records, packed;
    for (const PayloadEntryHeader& h : p->headers) {
        size_t at = records.size();
        records.resize(at + h.headerLength);
        encodeEntryHeader(records.data() + at, h);
    }
    // Version 2 deflates the records: their names repeat their folders and their fields
    // are mostly small numbers, so a third of them is left. Deflate rather than LZMA even
    // in an LZMA archive: the setup unpacks them before its first page, and LZMA, though
    // a sixth smaller again, takes three times as long.
    uint16_t method = 0;
    if (p->options.formatVersion >= 2 && !p->options.plainDirectory && records.size() <= PAYLOAD_MAX_DIRECTORY) {
        packed = deflateWhole(records.data(), records.size());
        if (!packed.empty() && packed.size() < records.size()) method = PAYLOAD_FLAG_DEFLATED;
    }
    const std::vector<unsigned char>& directory = method ? packed : records;
    uint64_t end = p->at + directory.size();
    if (end > archiveLimit) return p->error = "archive larger than 4 GB", 1;
    if (writeBytes(p, p->at, directory.data(), directory.size())) return 1;
    unsigned char header[PAYLOAD_HEADER_SIZE] = {};
    memcpy(header, payloadMagic, PAYLOAD_MAGIC_LENGTH);
    writeLe16(header + ARCHIVE_AT_VERSION, p->options.formatVersion);
    writeLe32(header + ARCHIVE_AT_SIZE, (uint32_t)end);
    writeLe32(header + ARCHIVE_AT_ENTRY_COUNT, (uint32_t)p->headers.size());
    writeLe32(header + ARCHIVE_AT_DIRECTORY_OFFSET, (uint32_t)p->at);
    writeLe32(header + ARCHIVE_AT_DIRECTORY_SIZE, (uint32_t)directory.size());
    if (method) {
        writeLe16(header + ARCHIVE_AT_DIRECTORY_METHOD, method);
        writeLe32(header + ARCHIVE_AT_DIRECTORY_UNPACKED, (uint32_t)records.size());
        writeLe32(header + ARCHIVE_AT_DIRECTORY_CRC, crcOf(records.data(), records.size()));
    }
    uint32_t crc = crcOf(header + PAYLOAD_CRC_START, PAYLOAD_HEADER_SIZE - PAYLOAD_CRC_START);
    crc = (uint32_t)crc32_combine(crc, p->archiveCrc, (z_off_t)(p->at - PAYLOAD_HEADER_SIZE));
    crc = (uint32_t)crc32_combine(crc, crcOf(directory.data(), directory.size()), (z_off_t)directory.size());
    writeLe32(header + ARCHIVE_AT_CRC, crc);
    if (writeBytes(p, 0, header, sizeof header)) return 1;
    *size = end;
    return 0;
}

int growInMemory(void* context, uint64_t at, const void* bytes, size_t size) {
    std::vector<unsigned char>* archive = (std::vector<unsigned char>*)context;
    if (at + size > archiveLimit) return errno = EFBIG, 1;
    if (archive->size() < at + size) archive->resize((size_t)(at + size));
    memcpy(archive->data() + at, bytes, size);
    return 0;
}

}  // namespace

uint64_t packEntrySize(const PackEntry& entry) {
    return entry.source.empty() ? entry.content.size() : entry.sourceSize;
}

std::vector<unsigned char> deflateRaw(const std::vector<unsigned char>& in) {
    return deflateWhole(in.data(), in.size());
}

PackEntry textEntry(uint32_t stage, const std::string& name, const std::string& text) {
    PackEntry e;
    e.stage = stage;
    e.name = name;
    e.content.assign(text.begin(), text.end());
    // The NUL counts as content, so an empty text still makes an entry of one byte.
    e.content.push_back(0);
    e.fileTime = 0;
    e.mayDeflate = 0;
    return e;
}

int writeArchive(const std::vector<PackEntry>& entries, const ArchiveOutput& out, const PackOptions& options,
                 unsigned threads, uint64_t* size, std::string* error, const ProgressSink* sink) {
    if (options.formatVersion < PAYLOAD_FORMAT_PLAIN || options.formatVersion > PAYLOAD_FORMAT_VERSION)
        return *error = "unknown format version " + std::to_string(options.formatVersion), 1;
    if (options.compression == PACK_LZMA && (options.formatVersion < 2 || !options.lzma))
        return *error = "LZMA needs format version 2", 1;
    if (options.solid && options.compression != PACK_LZMA)
        return *error = "a solid block needs format version 2 with LZMA", 1;
    Packing p(entries);
    p.options = options;
    p.out = out;
    p.sink = sink;
    p.headers.resize(entries.size());
    if (chooseBlockMembers(&p)) return *error = p.error, 1;
    for (size_t i = 0; i < entries.size(); i++) {
        const PackEntry& e = entries[i];
        if (e.name.size() + 1 > 0xFFFF) return *error = "entry name too long: " + e.name.substr(0, 40) + "...", 1;
        uint64_t length = packEntrySize(e);
        if (length > archiveLimit) return *error = "entry larger than 4 GB: " + e.name, 1;
        p.total += length;
        if (p.inBlock[i]) continue;  // made after the others, in writeBlocks
        uint64_t offset = 0;
        int lzma = inLzma(e, options);
        uint64_t most = !lzma ? pieceSize : inLzmaPieces(e, options) ? (uint64_t)LZMA_PIECE_SIZE : length;
        // What waits of a job is at most about two pieces: content and result.
        uint64_t held = 2 * (length < pieceSize ? length : pieceSize);
        uint64_t encoder = lzma ? 11 * (uint64_t)lzmaPackDictionary(length < most ? length : most) : 0;
        do {
            uint32_t piece = length - offset < most ? (uint32_t)(length - offset) : (uint32_t)most;
            p.jobs.push_back({i, offset, piece, offset == 0, offset + piece == length, held + encoder});
            offset += piece;
        } while (offset < length);
    }
    if (!threads) threads = processorCount();
    if (threads > packMostThreads) threads = packMostThreads;
    p.window = 2 * (size_t)threads;
    p.slots.reset(new Slot[p.window]);
    runOnThreads(threads, packOnThread, &p);
    if (p.failed || writeBlocks(&p) || writeDirectory(&p, size)) return *error = p.error, 1;
    reportPacked(p);
    return 0;
}

int buildArchive(const std::vector<PackEntry>& entries, std::vector<unsigned char>* archive, std::string* error,
                 const ProgressSink* sink, const PackOptions& options, unsigned threads) {
    archive->clear();
    ArchiveOutput out = {growInMemory, archive};
    uint64_t size;
    if (writeArchive(entries, out, options, threads, &size, error, sink)) return 1;
    archive->resize((size_t)size);
    return 0;
}
