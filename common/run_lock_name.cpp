/*
 * Hashes the lowered entry name, so that a name of any length gives a lock name of fixed length.
 */
#include "common/run_lock.h"
#include "common/ascii_case.h"
#include "common/fixed_text.h"
#include "common/sha256.h"
#include <string.h>

const char SHARED_RUN_LOCK_NAME[] = "JovSetup-Shared";

void runLockName(const char* entryName, char (&name)[RUN_LOCK_NAME_CAPACITY]) {
    Sha256 hash;
    sha256Start(&hash);
    for (const char* c = entryName; *c; c++) {
        char lower = asciiLower(*c);
        sha256Add(&hash, &lower, 1);
    }
    unsigned char digest[SHA256_DIGEST_SIZE];
    sha256Finish(&hash, digest);
    char hex[SHA256_HEX_CAPACITY];
    sha256Hex(digest, hex);
    // Keeps half of the 64 digits: with the 9 characters before them and the NUL that makes 42
    // bytes, which fit name.
    hex[32] = '\0';
    copyText(name, "JovSetup-");
    appendText(name, hex);
}
