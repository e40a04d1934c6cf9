// Decoder objects, the compacted frame, the bit reservoir and the order of the
// decoding steps of a frame.
#include "layer3/layer3_decoder.h"

#include <stdlib.h>
#include <string.h>

#include "layer3/intensity_stereo.h"
#include "layer3/layer3_tables.h"
#include "layer3/side_info.h"
#include "layer3/spectrum.h"
#include "layer3/synthesis.h"

namespace layer3 {

namespace {

// Turns one compacted frame into 1152 float pairs. decodeFrame works out the body size; decodeBody
// reads the side info, copies reservoir bytes from the previous body in front of the main data and
// takes two granules through spectrum, stereo, antialias, hybrid and synthesis. Two buffers
// alternate, so the previous body survives while the next frame is read. Overlap and synthesis
// history also carry over, so frames must come in stream order.
const int kBodyOffset = 514;
const int kBufferSize = 2308;
const int kMaxBody = kBufferSize - kBodyOffset;
// A granule may end no later than this (in bits from its buffer's start), so
// that the reader's look-ahead and a code word's overrun stay inside.
const uint32_t kSafeEnd = (kBufferSize - 24) * 8;

uint8_t* bufferStart(Layer3Decoder* d, const uint8_t* body) {
    return body >= d->buffers[1] ? d->buffers[1] : d->buffers[0];
}

// Decodes one channel's granule; 0 when it fails.
int decodeChannel(Layer3Decoder* d, BitReader& r, int* sf, GranuleInfo& g, int ch, int midSide) {
    // The end comes from the side info's length, not from what the code words used. Jumping there
    // afterwards keeps a short or overrunning spectrum from shifting the next channel.
    uint32_t end = r.pos + (uint32_t)g.part23Length;
    if (end > kSafeEnd) return 0;
    int part2 = readScaleFactors(r, sf, g);
    // Middle/side decoding of channel 1 also works on channel 0's lines, so channel 0 must be
    // decoded first.
    int ok = ch == 1 && midSide ? decodeSpectrumMidSide(r, d->spectrum[0], d->spectrum[1], sf, g, part2)
                                : decodeSpectrum(r, d->spectrum[ch], sf, g, part2);
    r.pos = end;
    return ok;
}

int decodeBody(Layer3Decoder* d) {
    int midSide = d->mode == 1 && (d->modeExtension & 2);
    int intensity = d->mode == 1 && (d->modeExtension & 1);
    uint8_t* base = bufferStart(d, d->frameBody);
    BitReader r = {base, (uint32_t)(d->frameBody - base) * 8};
    SideInfo si;
    if (!readSideInfo(r, d->channels, midSide, &si)) return 0;

    int backstep = d->warmupFrames == 2 ? 0 : si.mainDataBegin;
    uint8_t* mainData = d->frameBody + d->sideInfoSize;
    // The copy can overwrite the side info and the flags byte, so both must be read before it.
    // With two channels and a backstep of 100 it fills body offsets -68 to 31. Main data then lies
    // in one run, from which the next frame can take its own reservoir bytes even when this body
    // is short.
    if (backstep) memcpy(mainData - backstep, d->prevFrameBody + d->prevFrameBodySize - backstep, (size_t)backstep);
    if (d->warmupFrames) {
        intensity = 0;
        --d->warmupFrames;
    }
    r.pos = (uint32_t)(mainData - backstep - base) * 8;
    d->bytePos = mainData - backstep;
    d->bitIndex = 0;

    // Kept across both granules, because the second may reuse scale factors of the first.
    int sf[2][39];
    for (int gr = 0; gr < 2; ++gr) {
        for (int ch = 0; ch < d->channels; ++ch)
            if (!decodeChannel(d, r, sf[ch], si.granules[gr][ch], ch, midSide)) return 0;
        GranuleInfo* g = si.granules[gr];
        if (d->channels == 2) {
            if (intensity) applyIntensityStereo(d->spectrum[0], d->spectrum[1], sf[1], g[1], midSide);
            if (midSide || intensity) {
                int top = g[0].maxSubband > g[1].maxSubband ? g[0].maxSubband : g[1].maxSubband;
                g[0].maxSubband = g[1].maxSubband = top;
            }
        }
        for (int ch = 0; ch < d->channels; ++ch) {
            antialias(d->spectrum[ch], g[ch]);
            hybrid(d, ch, d->spectrum[ch], d->subbandSamples[ch], g[ch]);
        }
        for (int t = 0; t < 18; ++t) {
            if (d->channels == 1) {
                synthesizeMono(d, d->subbandSamples[0][t]);
            } else {
                synthesize(d, 0, d->subbandSamples[0][t]);
                synthesize(d, 1, d->subbandSamples[1][t]);
            }
            // A step yields 32 pairs; 2 granules of 18 steps fill the 2304 floats.
            d->pcmPos += 64;
        }
    }
    d->bytePos = base + (r.pos >> 3);
    d->bitIndex = (int)(r.pos & 7);
    return 1;
}

}  // namespace

Layer3Decoder* create(StreamInfo* info) {
    Layer3Decoder* d = (Layer3Decoder*)calloc(1, sizeof(Layer3Decoder));
    if (!d) return nullptr;
    d->pcm = (float*)calloc(1152 * 2, sizeof(float));
    if (!d->pcm) {
        free(d);
        return nullptr;
    }
    d->info = info;
    d->mode = (int)((info->headerWord >> 6) & 3);
    d->channels = info->channels == 1 ? 1 : 2;
    d->sideInfoSize = d->channels == 2 ? 32 : 17;
    d->warmupFrames = 2;
    d->prevFrameBodySize = 0;
    d->synthOffset = 1;
    d->bufferIndex = 0;
    d->frameBody = d->buffers[1] + kBodyOffset;
    d->prevFrameBody = d->buffers[0] + kBodyOffset;
    // The flags byte sits just before the body, at buffer offset 513.
    d->input = d->frameBody - 1;
    d->bytePos = d->frameBody;
    return d;
}

int reset(Layer3Decoder* d) {
    d->prevFrameBodySize = 0;
    d->warmupFrames = 2;
    return 0;
}

int decodeFrame(Layer3Decoder* d) {
    d->bytePos = d->frameBody;
    d->bitIndex = 0;
    d->pcmPos = 0;
    uint8_t flags = d->frameBody[-1];
    // Signed and wide, so a frameSize below 2 goes negative instead of wrapping. A size of 400
    // with only bit 2 set gives 399.
    long long body = (long long)d->info->frameSize - 2 + ((flags & 4) ? 1 : 0) - ((flags & 8) ? 2 : 0);
    // A frame size the input area cannot hold is a caller's error: decode nothing,
    // and never let the next frame take reservoir bytes from outside the buffer.
    int fits = body >= 0 && body <= kMaxBody;
    d->frameBodySize = fits ? (int)body : 0;
    d->modeExtension = flags & 3;
    int ok = fits && decodeBody(d);
    if (!ok) memset(d->pcm, 0, 1152 * 2 * sizeof(float));
    d->prevFrameBodySize = d->frameBodySize;
    d->prevFrameBody = d->frameBody;
    // The first frame lies in buffers[1], the next in buffers[0], and so on in turn. input moves
    // with it, so the caller must fetch it again before writing the next frame.
    d->frameBody = d->buffers[d->bufferIndex] + kBodyOffset;
    d->bufferIndex ^= 1;
    d->input = d->frameBody - 1;
    return 0;
}

void destroy(Layer3Decoder* d) {
    if (!d) return;
    free(d->pcm);
    free(d);
}

}  // namespace layer3
