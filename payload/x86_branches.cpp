#include "payload/x86_branches.h"

namespace {

// A displacement's top byte: a target within 16 MB before or after the branch.
bool looksNear(unsigned char top) { return top == 0x00 || top == 0xFF; }

}  // namespace

void undoX86Branches(unsigned char* code, uint32_t size) {
    // What the few bytes before an opcode were, shifted along as the scan moves: bit k is
    // set when the byte k + 1 places back was an opcode left alone (with bit k + 4 when
    // its fourth byte looked near). An opcode is converted only when none, or only some
    // patterns, of the bytes before it were opcodes.
    static const unsigned char allowed = 0x17;             // patterns 0, 1, 2 and 4
    static const unsigned char byteOfPattern[8] = {0, 1, 2, 2, 3, 3, 3, 3};
    unsigned mask = 0;
    uint32_t lastOpcode = 0;
    bool seen = false;
    for (uint32_t at = 0; size >= 5 && at <= size - 5;) {
        unsigned char op = code[at];
        if (op != 0xE8 && op != 0xE9) {
            at++;
            continue;
        }
        uint32_t gap = seen ? at - lastOpcode : at + 5;
        seen = true;
        lastOpcode = at;
        if (gap > 5) {
            mask = 0;
        } else {
            for (uint32_t k = 0; k < gap; k++) mask = (mask & 0x77) << 1;
        }
        unsigned char* field = code + at + 1;
        unsigned pattern = mask >> 1;
        if (!looksNear(field[3]) || pattern >= 0x10 || !((allowed >> (pattern & 7)) & 1)) {
            mask |= looksNear(field[3]) ? 0x11 : 0x01;
            at++;
            continue;
        }
        uint32_t next = at + 5;
        uint32_t target = (uint32_t)field[0] | (uint32_t)field[1] << 8 | (uint32_t)field[2] << 16 |
                          (uint32_t)field[3] << 24;
        uint32_t relative = target - next;
        // A byte of an earlier opcode's field may have been converted on its own: undo
        // the conversion as often as the filter would have redone it.
        while (mask) {
            unsigned shift = 24 - 8u * byteOfPattern[pattern];
            if (!looksNear((unsigned char)(relative >> shift))) break;
            target = relative ^ ((1u << (shift + 8)) - 1);
            relative = target - next;
        }
        // The top byte follows bit 24: a sign for a target within 16 MB.
        field[0] = (unsigned char)relative;
        field[1] = (unsigned char)(relative >> 8);
        field[2] = (unsigned char)(relative >> 16);
        field[3] = (relative >> 24) & 1 ? 0xFF : 0x00;
        at = next;
        mask = 0;
    }
}
