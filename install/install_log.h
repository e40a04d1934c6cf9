// The install log: records of everything the install engine created or left alone,
// kept as one growing text and stored scrambled in a ".jsi" file for the uninstaller.
#pragma once
#include <stdint.h>
#include <stddef.h>
#include "common/sha256.h"

struct InstallLog {
    char* text;         // the log text, always NUL-terminated; null when not created
    uint32_t capacity;  // bytes in text
    uint32_t length;    // text bytes without the NUL; always below capacity
};

enum { INSTALL_LOG_INITIAL_CAPACITY = 1024 };

// The scramble: byte i of the file is text byte i plus k(i) modulo 256, where
// k(0) = LOG_SCRAMBLE_START and k(i + 1) = k(i) + LOG_SCRAMBLE_STEP. Shared by the
// setup program, the uninstaller and the host tool.
enum { LOG_SCRAMBLE_START = 0x5A, LOG_SCRAMBLE_STEP = 0x3B };

int createInstallLog(InstallLog* log, uint32_t capacity);  // 0 or 1
void discardInstallLog(InstallLog* log);
void emptyInstallLog(InstallLog* log);                      // an empty, uncreated log
int appendText(InstallLog* log, const char* text);          // 0 or 1
int addRecord(InstallLog* log, const char* kind, const char* value, const char* detail);

void scrambleLogBytes(unsigned char* bytes, size_t length);
void unscrambleLogBytes(unsigned char* bytes, size_t length);
// The same for a piece of the file that begins at byte offset.
void unscrambleLogPiece(unsigned char* bytes, size_t length, size_t offset);

// The value of the product's uninstall entry that holds the SHA-256 of the log file as
// written (its scrambled bytes), in hexadecimal. Only an administrator can write it,
// so the uninstaller trusts a log only when its bytes match it.
constexpr char LOG_DIGEST_VALUE[] = "InstallLogSHA256";
// The digest of the file that writing this log produces.
void logFileDigest(const InstallLog& log, char (&hex)[SHA256_HEX_CAPACITY]);
