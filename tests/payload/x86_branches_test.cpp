// The x86 branch conversion undone as liblzma's x86 filter does it, byte for byte: on
// what liblzma's converter made (which must come back as it was) and on any bytes at
// all (which liblzma's own reverse conversion must turn into the same).
#include <gtest/gtest.h>
#include <stdio.h>
#include <vector>
#include "payload/x86_branches.h"
#include "tests/payload/lzma_reference.h"
#include "tests/payload/sample_archive.h"

namespace {

Bytes undone(Bytes b) {
    undoX86Branches(b.data(), (uint32_t)b.size());
    return b;
}

// Bytes drawn from a few values, opcodes and near tops among them, so that every run of
// opcodes and fields occurs.
Bytes drawn(size_t size, const std::vector<unsigned char>& values, uint32_t seed) {
    Bytes b(size);
    for (size_t i = 0; i < size; i++) {
        seed = seed * 1103515245u + 12345u;
        b[i] = values[(seed >> 16) % values.size()];
    }
    return b;
}

// The code of this very program, an x86 executable.
Bytes ownCode() {
    Bytes b(300000);
    FILE* f = fopen("/proc/self/exe", "rb");
    if (!f) return Bytes();
    b.resize(fread(b.data(), 1, b.size(), f));
    fclose(f);
    return b;
}

struct Sample {
    const char* name;
    Bytes bytes;
};

std::vector<Sample> samples() {
    std::vector<Sample> s = {
        {"this program's code", ownCode()},
        {"opcodes, near tops and others", drawn(60000, {0xE8, 0xE9, 0x00, 0xFF, 0x12, 0x80, 0x01}, 1)},
        {"mostly opcodes", drawn(20000, {0xE8, 0xE9, 0xE8, 0x00, 0xFF}, 2)},
        {"noise", noise(30000)},
        {"text", wordText(20000, 3)},
    };
    // Every short content of a call and its field, cut anywhere.
    const Bytes call = {0xE8, 0x10, 0x20, 0x30, 0x00, 0xE9, 0xF0, 0xFF, 0xFF, 0xFF, 0xE8};
    for (size_t n = 0; n <= call.size(); n++) s.push_back({"a call cut short", Bytes(call.begin(), call.begin() + n)});
    return s;
}

TEST(X86Branches, UndoesWhatLiblzmasFilterDid) {
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.name + std::string(" of ") + std::to_string(s.bytes.size()));
        ASSERT_TRUE(!s.bytes.empty() || std::string(s.name) == "a call cut short");
        Bytes converted = referenceX86(s.bytes, true);
        ASSERT_EQ(s.bytes.size(), converted.size());
        EXPECT_TRUE(undone(converted) == s.bytes);
        // Any bytes at all, as liblzma turns them back.
        EXPECT_TRUE(undone(s.bytes) == referenceX86(s.bytes, false));
    }
}

TEST(X86Branches, CodeChangesAndTextDoesNot) {
    Bytes code = ownCode(), text = wordText(20000, 3);
    EXPECT_FALSE(referenceX86(code, true) == code);
    EXPECT_TRUE(undone(text) == text);
}

}  // namespace
