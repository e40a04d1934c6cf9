/*
 * Converts text between UTF-8 and a single-byte code page, and reads a code page number from a
 * manifest value. Both directions take bytes below 0x80 as ASCII and use the table from
 * codePageUpperHalf for the other 128, where an entry of 0 marks a byte without a character. Each
 * builds its result in a local string and sets *out only on success, so a failed conversion leaves
 * the caller's text as it was.
 */
#include "payload/manifest_text.h"
#include <stdio.h>
#include "common/ascii_case.h"
#include "payload/code_pages.h"

namespace {

// The code point of the UTF-8 sequence at text[*at], moving *at past it; -1 when the
// bytes there are not UTF-8 (overlong forms and surrogates included).
long nextCodePoint(const std::string& text, size_t* at) {
    unsigned char first = (unsigned char)text[*at];
    int length = first < 0x80 ? 1 : (first >> 5) == 6 ? 2 : (first >> 4) == 14 ? 3 : (first >> 3) == 30 ? 4 : 0;
    if (!length || *at + length > text.size()) return -1;
    // The mask keeps the payload bits of the lead byte: for E2 82 AC the length is 3, 0xE2 & 0x0F
    // gives 2, and the two later bytes add six bits each, making 0x20AC.
    long point = length == 1 ? first : first & (0x7F >> length);
    for (int i = 1; i < length; i++) {
        unsigned char next = (unsigned char)text[*at + i];
        if ((next >> 6) != 2) return -1;
        point = (point << 6) | (next & 0x3F);
    }
    // Indexed by length, the smallest value that needs that many bytes; C0 80 yields 0, below
    // 0x80, and is refused as overlong.
    static const long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < least[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return -1;
    *at += length;
    return point;
}

}  // namespace

int utf8ToCodePage(const std::string& text, uint32_t codePage, std::string* out, std::string* fault) {
    const uint16_t* upper = codePageUpperHalf(codePage);
    std::string converted;
    for (size_t at = 0; at < text.size();) {
        size_t start = at;
        long point = nextCodePoint(text, &at);
        if (point < 0) {
            char hex[8];
            snprintf(hex, sizeof hex, "0x%02X", (unsigned char)text[start]);
            *fault = std::string("the text is not UTF-8 (byte ") + hex + ")";
            return 1;
        }
        int byte = point < 0x80 ? (int)point : -1;
        // Only values from 0x80 up are searched for, so the 0 of an undefined entry never matches.
        for (int i = 0; byte < 0 && upper && i < 128; i++)
            if (upper[i] == point) byte = 0x80 + i;
        if (byte < 0) {
            char name[16];
            snprintf(name, sizeof name, "U+%04lX", point);
            *fault = "'" + text.substr(start, at - start) + "' (" + name + ") has no place in code page " +
                     std::to_string(codePage);
            return 1;
        }
        converted += (char)byte;
    }
    *out = converted;
    return 0;
}

int codePageToUtf8(const std::string& text, uint32_t codePage, std::string* out) {
    const uint16_t* upper = codePageUpperHalf(codePage);
    std::string converted;
    for (char c : text) {
        unsigned char byte = (unsigned char)c;
        unsigned point = byte < 0x80 ? byte : upper ? upper[byte - 0x80] : 0;
        // Zero is a real character only for the byte 0 itself.
        if (!point && byte) return 1;
        if (point < 0x80) {
            converted += (char)point;
        } else if (point < 0x800) {
            converted += (char)(0xC0 | (point >> 6));
            converted += (char)(0x80 | (point & 0x3F));
        } else {
            // Table entries have 16 bits, so three bytes are enough for the largest.
            converted += (char)(0xE0 | (point >> 12));
            converted += (char)(0x80 | ((point >> 6) & 0x3F));
            converted += (char)(0x80 | (point & 0x3F));
        }
    }
    *out = converted;
    return 0;
}

int parseCodePage(const std::string& value, uint32_t* codePage) {
    std::string digits = value;
    for (const char* prefix : {"windows-", "cp"})
        if (compareIgnoringCaseN(digits.c_str(), prefix, std::string(prefix).size()) == 0)
            digits = digits.substr(std::string(prefix).size());
    // At most five digits, and at least one, keep stoul from throwing and the number within 32
    // bits.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return 1;
    uint32_t number = (uint32_t)std::stoul(digits);
    if (!codePageUpperHalf(number)) return 1;
    *codePage = number;
    return 0;
}
