#include "payload/lzma_encoder.h"
#include <lzma.h>
#include "payload/lzma_decoder.h"

struct LzmaEncoder {
    lzma_stream stream;
};

LzmaEncoder* openLzmaEncoder(uint64_t size, unsigned char* header) {
    lzma_options_lzma options;
    if (size > 0xFFFFFFFFu || lzma_lzma_preset(&options, 9)) return nullptr;
    uint32_t dictionary = lzmaPackDictionary(size);
    options.dict_size = dictionary;
    options.ext_flags = 0;
    options.ext_size_low = (uint32_t)size;
    options.ext_size_high = 0;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    LzmaEncoder* e = new LzmaEncoder{LZMA_STREAM_INIT};
    if (lzma_raw_encoder(&e->stream, filters) != LZMA_OK) {
        delete e;
        return nullptr;
    }
    header[0] = (unsigned char)((options.pb * 5 + options.lp) * 9 + options.lc);
    for (int i = 0; i < 4; i++) header[1 + i] = (unsigned char)(dictionary >> (8 * i));
    return e;
}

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

const LzmaStreaming lzmaStreaming = {openLzmaEncoder, lzmaEncode, closeLzmaEncoder};

std::vector<unsigned char> compressLzma(const unsigned char* in, size_t length) {
    std::vector<unsigned char> out(LZMA_HEADER_SIZE);
    LzmaEncoder* e = openLzmaEncoder(length, out.data());
    if (!e || lzmaEncode(e, in, length, 1, &out)) out.clear();
    closeLzmaEncoder(e);
    return out;
}
