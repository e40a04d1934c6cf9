// Writes the seeds of the LZMA fuzz run into the folder given: streams of a few
// contents as liblzma makes them, each after its two bytes of content size.
#include <stdio.h>
#include <string>
#include "tests/payload/lzma_reference.h"
#include "tests/payload/sample_archive.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    Bytes repeats;
    while (repeats.size() < 20000) repeats.insert(repeats.end(), {'a', 'b', 'c', (unsigned char)repeats.size()});
    const Bytes contents[] = {{}, {'x'}, noise(3000), wordText(30000, 1), repeats};
    const LzmaShape shapes[] = {{3, 0, 2, 4096}, {0, 2, 0, 1 << 16}, {1, 3, 4, 4096}};
    int n = 0;
    for (const Bytes& content : contents)
        for (const LzmaShape& shape : shapes) {
            Bytes seed = {(unsigned char)content.size(), (unsigned char)(content.size() >> 8)};
            Bytes stream = referenceCompress(content, shape);
            seed.insert(seed.end(), stream.begin(), stream.end());
            std::string path = std::string(argv[1]) + "/seed" + std::to_string(n++);
            FILE* f = fopen(path.c_str(), "wb");
            if (!f || fwrite(seed.data(), 1, seed.size(), f) != seed.size() || fclose(f)) return 1;
        }
    return 0;
}
