/*
 * Builds the log text in one heap buffer and gives the bytes that are stored and digested.
 * createInstallLog comes before the appends, which fail on a log without a buffer, and addRecord
 * joins its pieces through appendText. The scramble functions share one loop whose key depends on
 * the byte's offset alone, so the bytes can be worked on whole or in pieces with the same result.
 */
#include "install/install_log.h"
#include <stdlib.h>
#include <string.h>

int createInstallLog(InstallLog* log, uint32_t capacity) {
    emptyInstallLog(log);
    if (capacity == 0) return 1;
    log->text = static_cast<char*>(malloc(capacity));
    if (!log->text) return 1;
    log->text[0] = '\0';
    log->capacity = capacity;
    return 0;
}

void discardInstallLog(InstallLog* log) {
    free(log->text);
    emptyInstallLog(log);
}

void emptyInstallLog(InstallLog* log) {
    log->text = nullptr;
    log->capacity = 0;
    log->length = 0;
}

int appendText(InstallLog* log, const char* text) {
    if (!log->text || !text) return 1;
    size_t add = strlen(text);
    // Room for the NUL counts too: at capacity 1024 and length 1000, adding 24 bytes already
    // doubles the buffer to 2048. The loop doubles again for a longer text, and the check inside
    // keeps the doubling from wrapping past 32 bits.
    while (log->length + add >= log->capacity) {
        if (log->capacity > UINT32_MAX / 2) return 1;
        uint32_t grown = log->capacity * 2;
        char* bigger = static_cast<char*>(malloc(grown));
        if (!bigger) return 1;
        memcpy(bigger, log->text, log->capacity);
        free(log->text);
        log->text = bigger;
        log->capacity = grown;
    }
    memcpy(log->text + log->length, text, add + 1);
    log->length += static_cast<uint32_t>(add);
    return 0;
}

// With kind CD, value C:\App and detail c the line is CD="C:\App","c" and CR LF; a null detail
// leaves out the comma and the second pair of quotes.
int addRecord(InstallLog* log, const char* kind, const char* value, const char* detail) {
    if (!kind || !value) return 1;
    if (appendText(log, kind) || appendText(log, "=\"") || appendText(log, value) ||
        appendText(log, "\""))
        return 1;
    if (detail && (appendText(log, ",\"") || appendText(log, detail) || appendText(log, "\"")))
        return 1;
    return appendText(log, "\r\n");
}

// Adds (sign 1) or subtracts (sign -1) k(offset), k(offset + 1), ... to the bytes.
static void applyScramble(unsigned char* bytes, size_t length, size_t offset, int sign) {
    // The key is kept modulo 256: at offset 3 it is 0x5A + 3 * 0x3B = 267, which becomes 0x0B.
    unsigned char key = static_cast<unsigned char>(LOG_SCRAMBLE_START + offset * LOG_SCRAMBLE_STEP);
    for (size_t i = 0; i < length; i++, key = static_cast<unsigned char>(key + LOG_SCRAMBLE_STEP))
        bytes[i] = static_cast<unsigned char>(bytes[i] + sign * key);
}

void scrambleLogBytes(unsigned char* bytes, size_t length) { applyScramble(bytes, length, 0, 1); }
void unscrambleLogBytes(unsigned char* bytes, size_t length) { applyScramble(bytes, length, 0, -1); }
void unscrambleLogPiece(unsigned char* bytes, size_t length, size_t offset) { applyScramble(bytes, length, offset, -1); }

void logFileDigest(const InstallLog& log, char (&hex)[SHA256_HEX_CAPACITY]) {
    Sha256 hash;
    sha256Start(&hash);
    // Scrambled piece by piece, so that the log's text stays as it is.
    unsigned char piece[4096];
    for (uint32_t at = 0; at < log.length; at += sizeof piece) {
        size_t n = log.length - at < sizeof piece ? log.length - at : sizeof piece;
        memcpy(piece, log.text + at, n);
        applyScramble(piece, n, at, 1);
        sha256Add(&hash, piece, n);
    }
    unsigned char digest[SHA256_DIGEST_SIZE];
    sha256Finish(&hash, digest);
    sha256Hex(digest, hex);
}
