// jov album make|info|decode: writes albums from MP3 files, shows what an album
// holds, and plays a track through the album reader into a WAV or raw file.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "sound/album_track.h"
#include "tools/album/album_from_mp3.h"
#include "tools/album/album_writer.h"
#include "tools/file_bytes.h"
#include "tools/jov_commands.h"
#include "tools/progress_line.h"

namespace {

int usage() { return commandUsage("album"); }

// Accepts a whole decimal number up to 4294967295 and sets value only on success. "12x" fails
// because end stops at the x. A leading minus is refused first, since strtoull would wrap it:
// -18446744073709551615 would come out as 1.
int parseCount(const char* text, uint32_t* value) {
    char* end = nullptr;
    if (!text || !*text || *text == '-') return 1;
    unsigned long long v = strtoull(text, &end, 10);
    if (*end || v > 0xFFFFFFFFull) return 1;
    *value = (uint32_t)v;
    return 0;
}

// argv[0] is the word "make" and argv[1] the output path. Tracks are numbered from 0 in the order
// their inputs are given.
int runMake(int argc, char** argv) {
    if (argc < 2) return usage();
    const char* out = argv[1];
    const char* title = nullptr;
    Mp3TrackOptions options = {nullptr, 0, 0};
    std::vector<char*> inputs;
    for (int i = 2; i < argc; ++i) {
        const char* a = argv[i];
        int hasValue = i + 1 < argc;
        // An option standing last without its value fails this test and ends in the usage text
        // through the "--" case below.
        if (!strcmp(a, "--title") && hasValue) title = argv[++i];
        else if (!strcmp(a, "--fade-in") && hasValue) { if (parseCount(argv[++i], &options.fadeIn)) return usage(); }
        else if (!strcmp(a, "--fade-out") && hasValue) { if (parseCount(argv[++i], &options.fadeOut)) return usage(); }
        else if (a[0] == '-' && a[1] == '-') return usage();
        else inputs.push_back(argv[i]);
    }
    if (inputs.empty()) return usage();
    // Input t becomes track t, so this limit keeps the numbers out of the album-wide range and
    // makes the cast to uint16_t below exact.
    if (inputs.size() > ALBUM_FIRST_WIDE_TRACK) {
        fprintf(stderr, "jov album make: at most %d tracks\n", ALBUM_FIRST_WIDE_TRACK);
        return 1;
    }

    Album* album = createAlbum(0, 0);
    if (!album) return 1;
    char error[512] = "out of memory";
    int32_t titleChunk = title ? addTextChunk(album, title) : 0;
    // The || stops before the link when no chunk was made, so -1 is never passed on as an index.
    int failed = title && (titleChunk < 0 ||
                           addAlbumLink(album, ALBUM_TRACK_ALBUM, ALBUM_KEY_ALBUM_TITLE, (uint32_t)titleChunk));
    uint64_t total = 0, done = 0;
    struct stat info;
    for (char* input : inputs) total += stat(input, &info) == 0 ? (uint64_t)info.st_size : 0;
    ProgressLine line;
    startProgress(&line, "album make", total);
    for (size_t t = 0; !failed && t < inputs.size(); ++t) {
        // IN.mp3=TITLE names the track; the path itself may not hold '='.
        std::vector<char> path(inputs[t], inputs[t] + strlen(inputs[t]) + 1);
        // "a.mp3=Intro" is cut into the path "a.mp3" and the title "Intro". The cut is made in the
        // copy, and options.title points into it, so path must live until addMp3Track returns.
        char* equals = strchr(path.data(), '=');
        // options is shared by all tracks; without this a track with no title would keep a pointer
        // into the previous round's freed buffer.
        options.title = nullptr;
        if (equals) {
            *equals = 0;
            options.title = equals + 1;
        }
        failed = addMp3Track(album, (uint16_t)t, path.data(), options, error, sizeof error);
        done += stat(path.data(), &info) == 0 ? (uint64_t)info.st_size : 0;
        showProgress(&line, done);
    }
    endProgress(&line);
    // Nothing is written at out unless every track was added.
    if (!failed) failed = writeAlbumFile(album, out, error, sizeof error);
    closeAlbum(album);
    if (failed) {
        fprintf(stderr, "jov album make: %s\n", error);
        return 1;
    }
    return 0;
}

// Reads the prefix, takes the text's length from its bytes 6 and 7, then reads that many bytes
// from offset 8. The caller must have checked that chunk is in range.
void printText(const Album* album, uint32_t chunk) {
    const AlbumChunk& c = album->chunks[chunk];
    uint8_t prefix[8];
    if (c.kind != 1 || readChunk(album, chunk, 0, 8, prefix, album->source)) {
        printf("(not a text)");
        return;
    }
    uint32_t length = readLe16(prefix + 6);
    // The extra zero byte ends the string for printf, as the stored text has no terminator.
    std::vector<char> text(length + 1, 0);
    if (readChunk(album, chunk, 8, length, text.data(), album->source)) {
        printf("(text cut short)");
        return;
    }
    printf("\"%s\"", text.data());
}

// Opens the track with its info first and falls back to the stream alone, so a track that opens
// only without info still has its stream shown. hasInfo remembers which attempt worked, and
// track->info is read only if the first did.
void printTrack(const Album* album, uint16_t t) {
    printf("track %u:\n", t);
    AlbumTrack* track = openTrack(album, t, TRACK_USE_INFO);
    int hasInfo = track != nullptr;
    if (!track) track = openTrack(album, t, 0);
    if (!track) {
        printf("  stream: not playable\n");
        return;
    }
    const StreamInfo& s = track->streamInfo;
    const AlbumChunk& c = album->chunks[track->streamChunk];
    printf("  stream: chunk %u, kind %u, %s frame size, header word %08X, %u kbit/s, %u channel%s, %llu frames",
           track->streamChunk, c.kind, track->frameSizeMode == FRAME_SIZE_VARIABLE ? "variable" : "constant",
           s.headerWord, s.bitrate, s.channels, s.channels == 1 ? "" : "s", (unsigned long long)track->frameCount);
    if (track->frameSizeMode == FRAME_SIZE_CONSTANT) printf(" of %u bytes", s.frameSize);
    printf(", first frame at %u\n", track->firstFrameOffset);
    if (hasInfo) {
        const TrackInfo& i = track->info;
        printf("  info: play length %u, start offset %u, fade-in %u, fade-out %u, gain %u, second gain %u,"
               " %u channels, %u Hz, %u samples\n",
               i.playLength, i.startOffset, i.fadeIn, i.fadeOut, i.gain, i.gain2, i.channels, i.sampleRate,
               i.sampleCount);
    } else {
        printf("  info: none\n");
    }
    closeTrack(track);
}

int runInfo(int argc, char** argv) {
    if (argc != 2) return usage();
    std::string unreadable;
    // openAlbum answers only null, so this earlier test is what gives the system's reason for a
    // missing or unreadable file.
    if (checkReadable(argv[1], &unreadable)) {
        fprintf(stderr, "jov album info: %s\n", unreadable.c_str());
        return 1;
    }
    Album* album = openAlbum(argv[1], nullptr, 0);
    if (!album) {
        fprintf(stderr, "jov album info: %s is not an album\n", argv[1]);
        return 1;
    }
    printf("album %s: version %u, file size %u, directory at %u, %u bytes\n", argv[1], album->version,
           album->fileSize, album->directoryOffset, album->directorySize);
    printf("chunks: %u\n", album->chunkCount);
    for (uint32_t i = 0; i < album->chunkCount; ++i) {
        const AlbumChunk& c = album->chunks[i];
        printf("  %u: offset %u, size %u, kind %u, flag %u, references %u, checksum %08X\n", i, c.dataOffset,
               c.dataSize, c.kind, c.flag, c.refCount, c.checksum);
    }
    printf("links: %u\n", album->linkCount);
    for (uint32_t i = 0; i < album->linkCount; ++i) {
        const ChunkLink& l = album->links[i];
        printf("  %u: track %u, key %u, chunk %u\n", i, l.track, l.key, l.chunk);
    }
    printf("tracks: %u\n", album->trackCount);
    for (uint16_t t = 0; t < album->trackCount; ++t) {
        printf("  %u: first link %u\n", t, album->tracks[t]);
    }
    for (uint16_t t = 0; t < album->trackCount; ++t) printTrack(album, t);
    printf("texts:\n");
    for (uint32_t i = 0; i < album->linkCount; ++i) {
        const ChunkLink& l = album->links[i];
        // Only keys in this range are printed as texts. The chunk test must stay ahead of
        // printText, which indexes the table without one.
        if (l.key < ALBUM_KEY_ALBUM_TITLE || l.key > ALBUM_KEY_SHARED_YEAR || l.chunk >= album->chunkCount) continue;
        printf("  track %u, key %u: ", l.track, l.key);
        printText(album, l.chunk);
        printf("\n");
    }
    closeAlbum(album);
    return 0;
}

// Fills the 44 bytes before the samples, always for two channels. At 44100 Hz with 16-bit samples
// the byte rate is 44100 * 2 * 2 = 176400 and a frame takes 4 bytes.
void putWavHeader(uint8_t* h, uint32_t dataBytes, uint32_t rate, int isFloat) {
    uint32_t bytesPerSample = isFloat ? 4 : 2;
    memcpy(h, "RIFF", 4);
    // RIFF counts what follows its first 8 bytes: 44 - 8 = 36 bytes of header plus the data. The
    // caller makes sure that the sum fits in 32 bits.
    writeLe32(h + 4, 36 + dataBytes);
    memcpy(h + 8, "WAVEfmt ", 8);
    writeLe32(h + 16, 16);
    // Format 3 is floating point, 1 is integer PCM.
    writeLe16(h + 20, isFloat ? 3 : 1);
    writeLe16(h + 22, 2);
    writeLe32(h + 24, rate);
    writeLe32(h + 28, rate * 2 * bytesPerSample);
    writeLe16(h + 32, 2 * bytesPerSample);
    writeLe16(h + 34, 8 * bytesPerSample);
    memcpy(h + 36, "data", 4);
    writeLe32(h + 40, dataBytes);
}

// from and count are in sample frames, each a left and a right value. A count of 20000 goes out in
// blocks of 8192, 8192 and 3616; a count of 0 writes nothing and succeeds.
int writeTrack(AlbumTrack* track, FILE* out, uint32_t from, uint32_t count, int isFloat) {
    const uint32_t block = 8192;
    std::vector<float> floats(2 * block);
    std::vector<int16_t> shorts(2 * block);
    while (count) {
        uint32_t n = count < block ? count : block;
        size_t values = 2 * (size_t)n;
        if (isFloat) {
            // The buffer's type picks the float or the 16-bit form of supply. runDecode opens the
            // track with the matching output flag.
            supply(track, floats.data(), from, n);
            // Normalised as the MP3 decoder's float output: full scale 32768.
            for (size_t k = 0; k < values; ++k) floats[k] /= 32768.0f;
            if (fwrite(floats.data(), 4, values, out) != values) return 1;
        } else {
            supply(track, shorts.data(), from, n);
            // Two channels of two bytes for a full block; it must grow along with block.
            uint8_t bytes[2 * 2 * 8192];
            // WAV samples are little-endian, so they are stored byte by byte whatever the
            // machine's own order.
            for (size_t k = 0; k < values; ++k) writeLe16(bytes + 2 * k, (uint16_t)shorts[k]);
            if (fwrite(bytes, 2, values, out) != values) return 1;
        }
        from += n;
        count -= n;
    }
    return 0;
}

// Parses everything before it touches a file, then opens the album and the track, and only then
// creates the output. A track that can't be played therefore leaves an existing output file alone.
int runDecode(int argc, char** argv) {
    if (argc < 3) return usage();
    const char* albumPath = argv[1];
    uint32_t trackNumber = 0, from = 0, count = 0;
    // The range test comes before the number is cut to 16 bits for openTrack; a larger one could
    // otherwise turn into another track's number.
    if (parseCount(argv[2], &trackNumber) || trackNumber >= ALBUM_FIRST_WIDE_TRACK) return usage();
    const char* out = nullptr;
    int raw = 0, noInfo = 0, isFloat = 0, hasCount = 0;
    for (int i = 3; i < argc; ++i) {
        const char* a = argv[i];
        int hasValue = i + 1 < argc;
        if (!strcmp(a, "-o") && hasValue) out = argv[++i];
        else if (!strcmp(a, "--raw")) raw = 1;
        else if (!strcmp(a, "--no-info")) noInfo = 1;
        else if (!strcmp(a, "--float")) isFloat = 1;
        else if (!strcmp(a, "--from") && hasValue) { if (parseCount(argv[++i], &from)) return usage(); }
        else if (!strcmp(a, "--count") && hasValue) { if (parseCount(argv[++i], &count)) return usage(); hasCount = 1; }
        else return usage();
    }
    if (!out) return usage();

    std::string unreadable;
    if (checkReadable(albumPath, &unreadable)) {
        fprintf(stderr, "jov album decode: %s\n", unreadable.c_str());
        return 1;
    }
    Album* album = openAlbum(albumPath, nullptr, 0);
    if (!album) {
        fprintf(stderr, "jov album decode: %s is not an album\n", albumPath);
        return 1;
    }
    uint32_t flags = (isFloat ? TRACK_FLOAT_OUTPUT : 0) | (noInfo ? 0 : TRACK_USE_INFO);
    AlbumTrack* track = openTrack(album, (uint16_t)trackNumber, flags);
    if (!track) {
        fprintf(stderr, "jov album decode: track %u of %s cannot be played\n", trackNumber, albumPath);
        closeAlbum(album);
        return 1;
    }
    // Without the info the whole stream plays: every frame's output but frame 0's.
    uint64_t length = noInfo ? (track->frameCount - 1) * ALBUM_SAMPLES_PER_FRAME : track->info.playLength;
    // By default the rest of the track is written: length 100 from 30 gives 70. Starting at or
    // past the end gives 0 rather than a wrapped difference. A count given by the user is not held
    // to the length.
    if (!hasCount) count = from < length ? (uint32_t)(length - from) : 0;
    uint32_t rate = noInfo ? track->streamInfo.sampleRate : track->info.sampleRate;

    // Starts as a failure, so the two branches that refuse only have to print their message.
    int failed = 1;
    // Computed in 64 bits, as a 32-bit count times 8 bytes a frame can pass 4 GiB.
    uint64_t bytes = (uint64_t)count * 2 * (isFloat ? 4 : 2);
    FILE* file = fopen(out, "wb");
    if (!file) {
        fprintf(stderr, "jov album decode: cannot create %s\n", out);
    } else if (!raw && bytes > 0xFFFFFFFFu - 36) {
        fprintf(stderr, "jov album decode: too long for a WAV file; use --raw\n");
    } else {
        uint8_t header[44];
        putWavHeader(header, (uint32_t)bytes, rate, isFloat);
        // With --raw the && skips the header. If the header can't be written, the || ends the work
        // before any decoding.
        failed = (!raw && fwrite(header, 1, 44, file) != 44) || writeTrack(track, file, from, count, isFloat);
        if (failed) fprintf(stderr, "jov album decode: cannot write %s\n", out);
    }
    // fclose comes before the failed test so that the file is closed in every case, while a second
    // message is held back if one was printed already.
    if (file && fclose(file) && !failed) {
        fprintf(stderr, "jov album decode: cannot write %s\n", out);
        failed = 1;
    }
    // Applies to a refused length too: fopen had already created the file by then.
    if (failed && file) remove(out);
    closeTrack(track);
    closeAlbum(album);
    return failed;
}

}  // namespace

// Each subcommand gets the arguments moved on by one, so that its own name is argv[0] and its
// first operand argv[1].
int runAlbum(int argc, char** argv) {
    if (argc < 2) return usage();
    if (!strcmp(argv[1], "make")) return runMake(argc - 1, argv + 1);
    if (!strcmp(argv[1], "info")) return runInfo(argc - 1, argv + 1);
    if (!strcmp(argv[1], "decode")) return runDecode(argc - 1, argv + 1);
    return usage();
}
