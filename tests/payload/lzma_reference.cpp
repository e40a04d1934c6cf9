/*
 * Makes and reads streams in the archive's form, a properties byte and four bytes of dictionary
 * size before raw LZMA data, so that liblzma and the setup's decodeLzma can be held against each
 * other. optionsOf turns that header into liblzma's options for both directions, so encoder and
 * decoder follow the same bytes. decodeLzma pulls its input through nextStep and hands output to
 * collect, both working on one shared context. Either decoding that fails leaves out empty.
 */
#include "tests/payload/lzma_reference.h"
#include <lzma.h>
#include "payload/lzma_decoder.h"

namespace {

// The properties byte is (pb * 5 + lp) * 9 + lc: lc 3, lp 0, pb 2 give 93, and 93 % 9 = 3, 93 / 9
// % 5 = 0, 93 / 45 = 2 take it apart again.
lzma_options_lzma optionsOf(const unsigned char* header, uint32_t unpackedSize) {
    lzma_options_lzma o;
    lzma_lzma_preset(&o, 6);
    o.lc = header[0] % 9;
    o.lp = header[0] / 9 % 5;
    o.pb = header[0] / 45;
    o.dict_size = (uint32_t)header[1] | (uint32_t)header[2] << 8 | (uint32_t)header[3] << 16 |
                  (uint32_t)header[4] << 24;
    // With no flag set and the size given, liblzma neither writes nor accepts an end marker: the
    // size alone ends the stream.
    o.ext_flags = 0;
    o.ext_size_low = unpackedSize;
    o.ext_size_high = 0;
    return o;
}

struct Steps {
    const unsigned char* at;
    size_t left, step;
};

// Returns 0 with a step and 1 once nothing is left: 10 bytes in steps of 4 come as 4, 4 and 2. A
// step of 0 would never reach the end.
int nextStep(void* context, const unsigned char** bytes, uint32_t* length) {
    Steps* s = (Steps*)context;
    if (!s->left) return 1;
    *bytes = s->at;
    *length = (uint32_t)(s->left < s->step ? s->left : s->step);
    s->at += *length;
    s->left -= *length;
    return 0;
}

struct Collect {
    // Must stay the first member: the job has one context for both callbacks, and nextStep casts
    // the same pointer to Steps.
    Steps steps;
    Bytes* out;
};

int collect(void* context, const unsigned char* bytes, uint32_t length) {
    Bytes* out = ((Collect*)context)->out;
    out->insert(out->end(), bytes, bytes + length);
    return 0;
}

}  // namespace

Bytes referenceCompress(const Bytes& content, const LzmaShape& shape) {
    unsigned char header[LZMA_HEADER_SIZE] = {(unsigned char)((shape.pb * 5 + shape.lp) * 9 + shape.lc),
                                              (unsigned char)shape.dictionary, (unsigned char)(shape.dictionary >> 8),
                                              (unsigned char)(shape.dictionary >> 16),
                                              (unsigned char)(shape.dictionary >> 24)};
    lzma_options_lzma o = optionsOf(header, (uint32_t)content.size());
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &o}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream s = LZMA_STREAM_INIT;
    Bytes out(header, header + LZMA_HEADER_SIZE);
    if (lzma_raw_encoder(&s, filters) != LZMA_OK) return Bytes();
    out.resize(LZMA_HEADER_SIZE + content.size() * 2 + 1024);
    s.next_in = content.data();
    s.avail_in = content.size();
    s.next_out = out.data() + LZMA_HEADER_SIZE;
    s.avail_out = out.size() - LZMA_HEADER_SIZE;
    lzma_ret r = lzma_code(&s, LZMA_FINISH);
    // The raw encoder writes no header, so its total comes on top of ours; an empty result means
    // failure, as even empty content yields a header.
    out.resize(r == LZMA_STREAM_END ? LZMA_HEADER_SIZE + s.total_out : 0);
    lzma_end(&s);
    return out;
}

int referenceDecode(const unsigned char* stream, size_t length, uint32_t unpackedSize, Bytes* out) {
    out->clear();
    // 225 is 9 * 5 * 5, the first byte value whose pb would be 5, past the largest of 4.
    if (length < LZMA_HEADER_SIZE || stream[0] >= 225) return 0;
    lzma_options_lzma o = optionsOf(stream, unpackedSize);
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &o}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream s = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&s, filters) != LZMA_OK) return 0;
    // The byte more keeps the room from being empty when unpackedSize is 0.
    out->resize((size_t)unpackedSize + 1);
    s.next_in = stream + LZMA_HEADER_SIZE;
    s.avail_in = length - LZMA_HEADER_SIZE;
    s.next_out = out->data();
    s.avail_out = out->size();
    lzma_ret r = lzma_code(&s, LZMA_FINISH);
    int good = r == LZMA_STREAM_END && s.total_out == unpackedSize && s.avail_in == 0;
    lzma_end(&s);
    out->resize(good ? unpackedSize : 0);
    return good;
}

int ownDecode(const unsigned char* stream, size_t length, uint32_t unpackedSize, int whole, size_t inputStep,
              Bytes* out) {
    out->clear();
    // One byte more than the content, so that empty content too gets a room that is not null; null
    // is what asks for decoding in pieces.
    Bytes room(whole ? (size_t)unpackedSize + 1 : 0);
    Collect c = {{stream, length, inputStep}, out};
    LzmaJob job = {nextStep, whole ? room.data() : nullptr, collect, &c};
    int good = decodeLzma(job, unpackedSize);
    if (whole) *out = Bytes(room.begin(), room.begin() + unpackedSize);
    if (!good) out->clear();
    return good;
}

Bytes referenceX86(const Bytes& in, bool encode) {
    lzma_options_lzma o;
    lzma_lzma_preset(&o, 0);
    lzma_filter plain[2] = {{LZMA_FILTER_LZMA1, &o}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_filter x86[3] = {{LZMA_FILTER_X86, nullptr}, {LZMA_FILTER_LZMA1, &o}, {LZMA_VLI_UNKNOWN, nullptr}};
    Bytes packed(in.size() * 2 + 1024), out(in.size() + 16);
    size_t packedSize = 0, inAt = 0, outSize = 0;
    // Encoding with the filter and decoding without leaves the bytes converted; encoding without
    // and decoding with it turns them back. LZMA1 itself cancels out.
    if (lzma_raw_buffer_encode(encode ? x86 : plain, nullptr, in.data(), in.size(), packed.data(), &packedSize,
                               packed.size()) != LZMA_OK ||
        lzma_raw_buffer_decode(encode ? plain : x86, nullptr, packed.data(), &inAt, packedSize, out.data(), &outSize,
                               out.size()) != LZMA_OK)
        return Bytes(1, 0xEE);  // never a conversion's result: no conversion changes the size
    out.resize(outSize);
    return out;
}
