// The setup's hot paths, built as the setup program is: the archive check on one thread
// (inflate and CRC of every entry, the archive CRC) and the sound reader playing a whole
// album track through the Layer III decoder. Prints the fastest of ROUNDS runs in
// microseconds, measured inside the process so that Wine's start-up stays out.
//   stub_speed check ARCHIVE ROUNDS
//   stub_speed decode ALBUM ROUNDS
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "payload/archive_check.h"
#include "sound/album_track.h"

namespace {

double now() {
    LARGE_INTEGER t, f;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    return (double)t.QuadPart * 1e6 / (double)f.QuadPart;
}

unsigned char* readWhole(const char* path, DWORD* size) {
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    *size = GetFileSize(h, nullptr);
    unsigned char* bytes = (unsigned char*)malloc(*size ? *size : 1);
    DWORD got = 0;
    if (bytes && (!ReadFile(h, bytes, *size, &got, nullptr) || got != *size)) {
        free(bytes);
        bytes = nullptr;
    }
    CloseHandle(h);
    return bytes;
}

// One check of the archive; -1 when it does not pass.
double checkOnce(const void* archive) {
    ArchiveCheck check;
    double t0 = now();
    if (!checkArchiveKeeping(*(const PayloadArchive*)archive, nullptr, &check, nullptr, 1)) return -1;
    return now() - t0;
}

// The whole track as 16-bit pairs, as the player takes it; -1 when it cannot play.
double decodeOnce(const void* album) {
    static short pcm[2 * 8192];
    double t0 = now();
    AlbumTrack* track = openTrack((const Album*)album, 0, 0);
    if (!track) return -1;
    uint64_t length = (track->frameCount - 1) * ALBUM_SAMPLES_PER_FRAME;
    for (uint64_t at = 0; at < length; at += 8192) {
        uint32_t n = length - at < 8192 ? (uint32_t)(length - at) : 8192;
        supply(track, pcm, (uint32_t)at, n);
    }
    closeTrack(track);
    return now() - t0;
}

// The fastest of rounds runs of once, or -1 when one fails.
double fastest(double (*once)(const void*), const void* what, int rounds) {
    double best = -1;
    for (int r = 0; r < rounds; ++r) {
        double t = once(what);
        if (t < 0) return -1;
        if (best < 0 || t < best) best = t;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (strcmp(argv[1], "check") != 0 && strcmp(argv[1], "decode") != 0)) {
        fprintf(stderr, "usage: stub_speed check ARCHIVE ROUNDS | decode ALBUM ROUNDS\n");
        return 2;
    }
    int rounds = atoi(argv[3]);
    double best;
    if (strcmp(argv[1], "check") == 0) {
        DWORD size = 0;
        unsigned char* bytes = readWhole(argv[2], &size);
        PayloadArchive archive;
        if (!bytes || openArchive(&archive, bytes, size) != 0) {
            fprintf(stderr, "stub_speed: %s is no archive\n", argv[2]);
            return 1;
        }
        best = fastest(checkOnce, &archive, rounds);
    } else {
        buildDecoderTables();
        Album* album = openAlbum(argv[2], nullptr, 0);
        if (!album) {
            fprintf(stderr, "stub_speed: %s is no album\n", argv[2]);
            return 1;
        }
        best = fastest(decodeOnce, album, rounds);
        closeAlbum(album);
    }
    if (best < 0) {
        fprintf(stderr, "stub_speed: %s fails its %s\n", argv[2], argv[1]);
        return 1;
    }
    printf("%.0f\n", best);
    return 0;
}
