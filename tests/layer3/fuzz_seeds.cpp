// Writes seed inputs for the decodeFrame fuzz target: runs of compacted frames
// from the conformance streams, in the target's input format.
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "tools/mpeg/mpeg_reader.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: layer3_fuzz_seeds VECTOR_DIR OUT_DIR\n");
        return 2;
    }
    const char* names[] = {"he_44khz", "hecommon", "si", "si_block", "si_huff", "sin1k0db"};
    int written = 0;
    for (const char* name : names) {
        std::string path = std::string(argv[1]) + "/" + name + ".bit";
        // Starts as null so that the error path can free it even if loading fails before a buffer
        // exists.
        uint8_t* data = nullptr;
        uint32_t size = 0;
        char error[256];
        MpegStream s;
        // Both calls return nonzero on failure, and the stream is parsed only once the file has
        // loaded.
        if (loadMpegFile(path.c_str(), &data, &size, error, sizeof error) || readMpegStream(data, size, &s)) {
            fprintf(stderr, "layer3_fuzz_seeds: %s: cannot read\n", path.c_str());
            free(data);
            return 1;
        }
        uint32_t mode = (s.headerWord >> 6) & 3;
        uint32_t index = (s.headerWord >> 12) & 15;
        // Takes at most four runs of four frames, spread over the stream. With 100 frames the step
        // is 26 and the runs start at 0, 26, 52 and 78. A stream of fewer than four frames gives
        // no seed.
        for (uint32_t first = 0; first + 4 <= s.frameCount; first += s.frameCount / 4 + 1) {
            std::vector<uint8_t> seed;
            // The seed's first byte holds the bitrate index less one in the high four bits, the
            // variable bitrate flag in bit 2 and the channel mode below. Index 9, constant bitrate
            // and joint stereo give 0x81.
            seed.push_back((uint8_t)(((index - 1) << 4) | (s.variableBitrate ? 4u : 0u) | mode));
            for (uint32_t i = first; i < first + 4; ++i) {
                // With a variable bitrate the index in the first byte cannot serve for all frames,
                // so each frame is preceded by its own.
                if (s.variableBitrate) seed.push_back((uint8_t)(s.frames[i].bitrateIndex - 1));
                std::vector<uint8_t> frame(s.frames[i].compactSize);
                compactFrame(&s, i, frame.data(), (uint32_t)frame.size());
                seed.insert(seed.end(), frame.begin(), frame.end());
            }
            // The number of the first frame keeps the names of a stream's seeds apart.
            std::string out = std::string(argv[2]) + "/" + name + "_" + std::to_string(first);
            FILE* f = fopen(out.c_str(), "wb");
            // A short write counts as a failure too, so a truncated seed never passes as a
            // success.
            if (!f || fwrite(seed.data(), 1, seed.size(), f) != seed.size()) {
                fprintf(stderr, "layer3_fuzz_seeds: %s: cannot write\n", out.c_str());
                if (f) fclose(f);
                return 1;
            }
            fclose(f);
            ++written;
        }
        freeMpegStream(&s);
        free(data);
    }
    printf("%d seeds\n", written);
    return 0;
}
