// jov mp3 decode IN.mp3 -o OUT [--format s16|f32]: decodes an MP3 file with the
// setup program's own decoder into raw interleaved stereo, the first frame's
// output first (a Xing/Info frame is skipped as other decoders skip it).
#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "layer3/layer3_decoder.h"
#include "tools/jov_commands.h"
#include "tools/mpeg/mpeg_reader.h"

namespace {

// Decodes one MP3 file to raw samples. runMp3 reads the options and decodeFile does the work: it
// loads the file, splits it into frames, sets up a decoder from the stream's header word, then
// decodes and writes frame by frame. Each frame yields 1152 stereo pairs, converted by toSample16
// or toFloats. Once the output is open, failures are gathered in result, so the cleanup at the end
// runs on every path.
int usage() { return commandUsage("mp3"); }

// 16-bit output as the album reader makes it: nearest, halves to even, clipped.
int16_t toSample16(float v) {
    // Only a NaN differs from itself. It would pass both range tests below and has no integer
    // value, so it becomes silence.
    if (!(v == v)) return 0;
    if (v >= 32767.0f) return 32767;
    if (v <= -32768.0f) return -32768;
    // With the default rounding mode 2.5 gives 2 and 3.5 gives 4. The clipping above keeps the
    // value within int16_t.
    return (int16_t)lrintf(v);
}

// Float output: full scale 32767 divided by 32768, exactly (a power of two).
void toFloats(float* __restrict out, const float* __restrict pcm) {
    // A sample of 16384 becomes 0.5.
    for (int k = 0; k < 1152 * 2; ++k) out[k] = pcm[k] * (1.0f / 32768.0f);
}

int decodeFile(const char* in, const char* out, int asFloat) {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    char error[256];
    if (loadMpegFile(in, &data, &size, error, sizeof error)) {
        fprintf(stderr, "jov mp3: %s: %s\n", in, error);
        return 1;
    }
    MpegStream stream;
    if (readMpegStream(data, size, &stream)) {
        fprintf(stderr, "jov mp3: %s: %s\n", in, stream.error);
        free(data);
        return 1;
    }
    StreamInfo info;
    layer3::initTables();
    Layer3Decoder* decoder = layer3::parseHeader(stream.headerWord, &info, stream.variableBitrate)
                                 ? layer3::create(&info)
                                 : nullptr;
    // Opened only once a decoder exists, so a stream that is refused leaves an existing OUT
    // untouched.
    FILE* f = decoder ? fopen(out, "wb") : nullptr;
    int result = 0;
    if (!decoder) {
        fprintf(stderr, "jov mp3: %s: cannot decode this stream\n", in);
        result = 1;
    } else if (!f) {
        fprintf(stderr, "jov mp3: cannot write %s: %s\n", out, strerror(errno));
        result = 1;
    }
    static float floats[1152 * 2];
    static int16_t shorts[1152 * 2];
    for (uint32_t i = 0; !result && i < stream.frameCount; ++i) {
        info.frameSize = stream.frames[i].compactSize;
        // The frame goes into the decoder's input first; decodeFrame then leaves its samples in
        // pcm.
        compactFrame(&stream, i, decoder->input, info.frameSize);
        layer3::decodeFrame(decoder);
        size_t written;
        if (asFloat) {
            toFloats(floats, decoder->pcm);
            written = fwrite(floats, sizeof(float), 1152 * 2, f);
        } else {
            for (int k = 0; k < 1152 * 2; ++k) shorts[k] = toSample16(decoder->pcm[k]);
            written = fwrite(shorts, sizeof(int16_t), 1152 * 2, f);
        }
        if (written != 1152 * 2) {
            fprintf(stderr, "jov mp3: %s: cannot write the file\n", out);
            result = 1;
        }
    }
    // fclose writes out what is still buffered, so a full disk may show only here. It runs after
    // an earlier failure too, but then adds no second message.
    if (f && fclose(f) && !result) {
        fprintf(stderr, "jov mp3: %s: cannot write the file\n", out);
        result = 1;
    }
    // A partly written output is not left behind.
    if (result && f) remove(out);
    layer3::destroy(decoder);
    freeMpegStream(&stream);
    free(data);
    return result;
}

}  // namespace

int runMp3(int argc, char** argv) {
    if (argc < 2 || strcmp(argv[1], "decode")) return usage();
    const char* in = nullptr;
    const char* out = nullptr;
    int asFloat = 0;
    for (int i = 2; i < argc; ++i) {
        if (!strcmp(argv[i], "-o") && i + 1 < argc) {
            // A repeated -o replaces the earlier one.
            out = argv[++i];
        } else if (!strcmp(argv[i], "--format") && i + 1 < argc) {
            const char* format = argv[++i];
            if (!strcmp(format, "f32")) asFloat = 1;
            else if (!strcmp(format, "s16")) asFloat = 0;
            else return usage();
        } else if (argv[i][0] != '-' && !in) {
            in = argv[i];
        } else {
            return usage();
        }
    }
    if (!in || !out) return usage();
    return decodeFile(in, out, asFloat);
}
