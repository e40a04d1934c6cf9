#include "payload/lzma_encoder.h"
#include <lzma.h>
#include "payload/lzma_decoder.h"

struct LzmaEncoder {
    lzma_stream stream;
};

namespace {

// lc, lp and pb: literal context bits, literal position bits, position bits.
struct LiteralModel {
    uint32_t lc, lp, pb;
};
// liblzma's own choice for preset 9 first; then, one by one, the model that saved most
// beside those before it on 5,200 files of documentation and shared libraries: 1.1% of
// their LZMA size in all.
const LiteralModel literalModels[] = {{3, 0, 2}, {0, 1, 1}, {0, 0, 0}, {4, 0, 0}};

// With branches, liblzma's x86 branch converter goes first (payload/x86_branches.h).
LzmaEncoder* openEncoder(uint64_t size, unsigned char* header, const LiteralModel& model, int branches) {
    lzma_options_lzma options;
    if (size > 0xFFFFFFFFu || lzma_lzma_preset(&options, 9)) return nullptr;
    options.lc = model.lc;
    options.lp = model.lp;
    options.pb = model.pb;
    uint32_t dictionary = lzmaPackDictionary(size);
    options.dict_size = dictionary;
    options.ext_flags = 0;
    options.ext_size_low = (uint32_t)size;
    options.ext_size_high = 0;
    lzma_filter filters[3] = {{LZMA_FILTER_X86, nullptr}, {LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    LzmaEncoder* e = new LzmaEncoder{LZMA_STREAM_INIT};
    if (lzma_raw_encoder(&e->stream, branches ? filters : filters + 1) != LZMA_OK) {
        delete e;
        return nullptr;
    }
    header[0] = (unsigned char)((options.pb * 5 + options.lp) * 9 + options.lc);
    for (int i = 0; i < 4; i++) header[1 + i] = (unsigned char)(dictionary >> (8 * i));
    return e;
}

}  // namespace

LzmaEncoder* openLzmaEncoder(uint64_t size, unsigned char* header) { return openEncoder(size, header, literalModels[0], 0); }

int lzmaEncode(LzmaEncoder* e, const unsigned char* in, size_t length, int finish, std::vector<unsigned char>* out) {
    const size_t step = 1 << 16;
    e->stream.next_in = in;
    e->stream.avail_in = length;
    for (;;) {
        size_t had = out->size();
        out->resize(had + step);
        e->stream.next_out = out->data() + had;
        e->stream.avail_out = step;
        lzma_ret r = lzma_code(&e->stream, finish ? LZMA_FINISH : LZMA_RUN);
        out->resize(had + step - e->stream.avail_out);
        if (r == LZMA_STREAM_END) return 0;
        if (r != LZMA_OK) return 1;
        // Without finishing, liblzma has taken all the input once it leaves room over.
        if (!finish && e->stream.avail_in == 0 && e->stream.avail_out > 0) return 0;
    }
}

void closeLzmaEncoder(LzmaEncoder* e) {
    if (!e) return;
    lzma_end(&e->stream);
    delete e;
}

static std::vector<unsigned char> compressWith(const unsigned char* in, size_t length, const LiteralModel& model,
                                               int branches) {
    std::vector<unsigned char> out(LZMA_HEADER_SIZE);
    LzmaEncoder* e = openEncoder(length, out.data(), model, branches);
    if (!e || lzmaEncode(e, in, length, 1, &out)) out.clear();
    closeLzmaEncoder(e);
    return out;
}

std::vector<unsigned char> compressLzma(const unsigned char* in, size_t length) {
    return compressWith(in, length, literalModels[0], 0);
}

std::vector<unsigned char> compressLzmaSmallest(const unsigned char* in, size_t length, int* branches) {
    std::vector<unsigned char> best;
    const LiteralModel* chosen = literalModels;
    for (const LiteralModel& model : literalModels) {
        std::vector<unsigned char> out = compressWith(in, length, model, 0);
        if (out.empty()) return out;
        if (best.empty() || out.size() < best.size()) best.swap(out), chosen = &model;
    }
    // Code: the best model once more, after the branch conversion. Other content
    // comes out a little larger and keeps its stream.
    std::vector<unsigned char> converted = compressWith(in, length, *chosen, 1);
    *branches = !converted.empty() && converted.size() < best.size();
    if (*branches) best.swap(converted);
    return best;
}

const LzmaStreaming lzmaStreaming = {openLzmaEncoder, lzmaEncode, closeLzmaEncoder, compressLzmaSmallest};
