/*
 * Computes SHA-256 over input that arrives in pieces of any size. sha256Start sets the state,
 * sha256Add folds each full 64-byte block into it through compress and keeps the remainder in the
 * Sha256 object, and sha256Finish pads that remainder and writes the state out. The functions
 * share no changing data but the caller's object, so several digests can be under way at once,
 * each in the order start, add, finish.
 */
#include "common/sha256.h"
#include <string.h>

namespace {

const uint32_t roundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// n must lie between 1 and 31: with 0 the left shift would be by 32 bits, which is undefined for a
// 32-bit value.
uint32_t rotateRight(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

uint32_t readBe32(const unsigned char* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

void compress(uint32_t (&state)[8], const unsigned char* block) {
    uint32_t w[64];
    for (int t = 0; t < 16; t++) w[t] = readBe32(block + 4 * t);
    // Each further word is made of four earlier ones, so w has to be filled in ascending order.
    // The sums wrap modulo 2^32, as the algorithm wants.
    for (int t = 16; t < 64; t++) {
        uint32_t s0 = rotateRight(w[t - 15], 7) ^ rotateRight(w[t - 15], 18) ^ (w[t - 15] >> 3);
        uint32_t s1 = rotateRight(w[t - 2], 17) ^ rotateRight(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int t = 0; t < 64; t++) {
        uint32_t t1 = h + (rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25)) + ((e & f) ^ (~e & g)) +
                      roundConstants[t] + w[t];
        uint32_t t2 = (rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // The order counts: each variable takes its neighbour's old value before that neighbour
        // changes, and e needs d before d is replaced.
        h = g, g = f, f = e, e = d + t1;
        d = c, c = b, b = a, a = t1 + t2;
    }
    state[0] += a, state[1] += b, state[2] += c, state[3] += d;
    state[4] += e, state[5] += f, state[6] += g, state[7] += h;
}

}  // namespace

void sha256Start(Sha256* hash) {
    static const uint32_t initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    memcpy(hash->state, initial, sizeof initial);
    hash->length = 0;
    hash->used = 0;
}

void sha256Add(Sha256* hash, const void* bytes, size_t length) {
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    hash->length += length;
    while (length) {
        if (hash->used == 0 && length >= 64) {  // whole blocks straight from the input
            compress(hash->state, p);
            p += 64, length -= 64;
            continue;
        }
        // Takes no more than the block has room for: with used 60 and length 10, n is 4, the block
        // is compressed, and the other 6 bytes begin the next one.
        size_t n = 64 - hash->used < length ? 64 - hash->used : length;
        memcpy(hash->block + hash->used, p, n);
        hash->used += static_cast<uint32_t>(n);
        p += n, length -= n;
        if (hash->used == 64) {
            compress(hash->state, hash->block);
            hash->used = 0;
        }
    }
}

void sha256Finish(Sha256* hash, unsigned char (&digest)[SHA256_DIGEST_SIZE]) {
    uint64_t bits = hash->length * 8;
    // There is room for this byte, because sha256Add empties a full block at once and leaves used
    // at 63 at most.
    hash->block[hash->used++] = 0x80;
    // The last 8 bytes of the final block hold the length in bits. 55 leftover bytes and the 0x80
    // make 56 and still fit; 56 leftover bytes push the length into a block of its own.
    if (hash->used > 56) {
        memset(hash->block + hash->used, 0, 64 - hash->used);
        compress(hash->state, hash->block);
        hash->used = 0;
    }
    memset(hash->block + hash->used, 0, 56 - hash->used);
    for (int i = 0; i < 8; i++) hash->block[56 + i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    compress(hash->state, hash->block);
    for (int i = 0; i < 8; i++)
        for (int j = 0; j < 4; j++) digest[4 * i + j] = static_cast<unsigned char>(hash->state[i] >> (24 - 8 * j));
}

void sha256Hex(const unsigned char (&digest)[SHA256_DIGEST_SIZE], char (&hex)[SHA256_HEX_CAPACITY]) {
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < SHA256_DIGEST_SIZE; i++) {
        hex[2 * i] = digits[digest[i] >> 4];
        hex[2 * i + 1] = digits[digest[i] & 15];
    }
    hex[2 * SHA256_DIGEST_SIZE] = '\0';
}

void sha256HexOf(const void* bytes, size_t length, char (&hex)[SHA256_HEX_CAPACITY]) {
    Sha256 hash;
    sha256Start(&hash);
    sha256Add(&hash, bytes, length);
    unsigned char digest[SHA256_DIGEST_SIZE];
    sha256Finish(&hash, digest);
    sha256Hex(digest, hex);
}
