// The Huffman code tables must be complete prefix codes, and the lookup built
// from them must give back every value for its code word.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "layer3/bit_reader.h"
#include "layer3/huffman_codes.h"
#include "layer3/huffman_lookup.h"
#include "layer3/layer3_decoder.h"
#include "layer3/layer3_tables.h"

namespace {

// Points to a table without owning it. `entries` is the number of values that have a code word.
struct TableCase {
    const char* name;
    const layer3::HuffmanCodeTable* table;
    int entries;
};

// Keeps addresses of the tables, so it relies on bigValueCodes and quadCodes returning references
// to tables that outlive the list. Table numbers without codes are left out, as they have nothing
// to check.
std::vector<TableCase> allTables() {
    std::vector<TableCase> cases;
    for (int n = 0; n < 32; ++n) {
        const layer3::HuffmanCodeTable& t = layer3::bigValueCodes(n);
        if (t.codes) cases.push_back({"big-value", &t, t.size * t.size});
    }
    cases.push_back({"quadruple A", &layer3::quadCodes(0), 16});
    cases.push_back({"quadruple B", &layer3::quadCodes(1), 16});
    return cases;
}

// Leading zeros are kept, since they belong to the code: word(1, 3) is "001".
std::string word(uint32_t code, int length) {
    std::string s;
    for (int i = length - 1; i >= 0; --i) s += ((code >> i) & 1) ? '1' : '0';
    return s;
}

TEST(HuffmanTables, EveryTableIsACompletePrefixCode) {
    for (const TableCase& c : allTables()) {
        std::vector<std::string> words;
        // A prefix code is complete when the sum of 2^-length over its words is 1. A word of 3
        // bits adds 2^16 here, and eight of them would reach 2^19. The length checks in the loop
        // also keep the shifts in range.
        unsigned long long kraft = 0;  // in units of 2^-19, the longest code
        for (int v = 0; v < c.entries; ++v) {
            int len = c.table->lengths[v];
            ASSERT_GE(len, 1);
            ASSERT_LE(len, 19);
            ASSERT_LT(c.table->codes[v], 1u << len);
            words.push_back(word(c.table->codes[v], len));
            kraft += 1ull << (19 - len);
        }
        EXPECT_EQ(kraft, 1ull << 19) << c.name << " table is not complete";
        std::sort(words.begin(), words.end());
        // Comparing neighbours is enough. In sorted order, all words that begin with a given word
        // follow it directly, so if it is a prefix of any word, it is one of the next. Equal words
        // are caught the same way.
        for (size_t i = 0; i + 1 < words.size(); ++i)
            EXPECT_NE(words[i + 1].compare(0, words[i].size(), words[i]), 0)
                << c.name << ": " << words[i] << " is a prefix of " << words[i + 1];
    }
}

TEST(HuffmanTables, LookupDecodesEveryCodeWordOfEveryTable) {
    layer3::initTables();
    for (int n = 0; n < 32; ++n) {
        const layer3::HuffmanCodeTable& codes = layer3::bigValueCodes(n);
        const layer3::HuffmanLookup& lookup = layer3::tables.bigValues[n];
        // Checked before the skip below, so that a table without codes must also be marked empty
        // in the lookup.
        EXPECT_EQ(lookup.empty, codes.codes == nullptr) << "table " << n;
        EXPECT_EQ(lookup.linbits, codes.linbits) << "table " << n;
        if (!codes.codes) continue;
        for (int v = 0; v < codes.size * codes.size; ++v) {
            // The code word, then ones, so that a lookup reading too far would notice.
            uint8_t buffer[16];
            memset(buffer, 0xFF, sizeof buffer);
            int len = codes.lengths[v];
            for (int b = 0; b < len; ++b) {
                int bit = (codes.codes[v] >> (len - 1 - b)) & 1;
                // The code starts at byte 1 to match the reader's start at bit 8. Only its zero
                // bits have to be cleared in the buffer of ones.
                if (!bit) buffer[1 + b / 8] &= (uint8_t)~(0x80 >> (b % 8));
            }
            layer3::BitReader r = {buffer, 8};
            int used = 0;
            int xy = layer3::decodePair(lookup, layer3::peekBits64(r), &used);
            // The lookup packs x into the high four bits and y into the low four, whatever the
            // table size. In a table of size 6, value 13 is the pair (2, 1) and must come back as
            // 0x21. The length covers the code word alone, without signs or linbits.
            EXPECT_EQ(xy, (v / codes.size) << 4 | (v % codes.size)) << "table " << n << " value " << v;
            EXPECT_EQ(used, len) << "table " << n << " value " << v;
        }
    }
}

TEST(HuffmanTables, QuadrupleLookupGivesValueAndLength) {
    layer3::initTables();
    for (int q = 0; q < 2; ++q) {
        const layer3::HuffmanCodeTable& codes = layer3::quadCodes(q);
        for (int v = 0; v < 16; ++v) {
            int len = codes.lengths[v];
            // The lookup is indexed by six bits, so a shorter code is moved to the top and filled
            // up with ones. Code 5 of length 4 gives 5 * 4 + 3 = 23, and a code of six bits is
            // used unchanged.
            uint32_t sixBits = (uint32_t)codes.codes[v] << (6 - len) | ((1u << (6 - len)) - 1);
            uint8_t entry = layer3::tables.quad[q][sixBits];
            // The entry holds the value in its low four bits and the code length in the high four,
            // so value 5 with length 4 is 0x45.
            EXPECT_EQ(entry & 15, v);
            EXPECT_EQ(entry >> 4, len);
        }
    }
}

}  // namespace
