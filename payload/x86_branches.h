// The x86 branch conversion that LZMA's x86 filter applies before compression, undone.
// A call or jump (opcode E8 or E9) holds a 32-bit displacement from the instruction
// after it; the filter turns those that look like near targets into absolute ones, so
// that calls of one function look alike wherever they stand and compress better. An
// entry with PAYLOAD_FLAG_X86 holds its content so converted.
#pragma once
#include <stdint.h>

// Turns the converted branches of a whole content (converted from its first byte, as
// position 0) back into relative ones, in place.
void undoX86Branches(unsigned char* code, uint32_t size);
