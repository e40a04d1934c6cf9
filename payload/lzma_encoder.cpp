#include "payload/lzma_encoder.h"
#include <lzma.h>
#include "payload/lzma_decoder.h"

std::vector<unsigned char> compressLzma(const unsigned char* in, size_t length) {
    std::vector<unsigned char> out;
    lzma_options_lzma options;
    if (length > 0xFFFFFFFFu || lzma_lzma_preset(&options, 9)) return out;
    // No larger than the content needs, so that the setup's window stays small.
    uint32_t dictionary = 1 << 12;
    while (dictionary < length && dictionary < LZMA_PACK_DICTIONARY) dictionary <<= 1;
    options.dict_size = dictionary;
    options.ext_flags = 0;
    options.ext_size_low = (uint32_t)length;
    options.ext_size_high = 0;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream s = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&s, filters) != LZMA_OK) return out;
    out.resize(LZMA_HEADER_SIZE + length + length / 16 + 4096);
    out[0] = (unsigned char)((options.pb * 5 + options.lp) * 9 + options.lc);
    for (int i = 0; i < 4; i++) out[1 + i] = (unsigned char)(dictionary >> (8 * i));
    s.next_in = in;
    s.avail_in = length;
    s.next_out = out.data() + LZMA_HEADER_SIZE;
    s.avail_out = out.size() - LZMA_HEADER_SIZE;
    lzma_ret r = lzma_code(&s, LZMA_FINISH);
    out.resize(r == LZMA_STREAM_END ? LZMA_HEADER_SIZE + (size_t)s.total_out : 0);
    lzma_end(&s);
    return out;
}
