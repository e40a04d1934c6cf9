// SHA-256 (FIPS 180-4): the digest that ties an install log to the setup that wrote it.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum { SHA256_DIGEST_SIZE = 32, SHA256_HEX_CAPACITY = 2 * SHA256_DIGEST_SIZE + 1 };

struct Sha256 {
    uint32_t state[8];
    uint64_t length;          // bytes hashed so far
    unsigned char block[64];  // the unfinished block
    uint32_t used;            // bytes in block
};

void sha256Start(Sha256* hash);
void sha256Add(Sha256* hash, const void* bytes, size_t length);
// Pads, writes the digest and leaves hash unusable until started again.
void sha256Finish(Sha256* hash, unsigned char (&digest)[SHA256_DIGEST_SIZE]);

// The digest as 64 lower-case hexadecimal digits.
void sha256Hex(const unsigned char (&digest)[SHA256_DIGEST_SIZE], char (&hex)[SHA256_HEX_CAPACITY]);

// The digest of length bytes, as sha256Hex gives it.
void sha256HexOf(const void* bytes, size_t length, char (&hex)[SHA256_HEX_CAPACITY]);
