// Splitting a command line into arguments by the rules that CommandLineToArgvW applies,
// on the ANSI text of the command line, into fixed buffers.
#pragma once
#include <stddef.h>

// Copies the next argument of *cursor into out and moves *cursor past it. The first
// argument of a command line (program) is the program name, which ends at its closing
// quote or the first blank. Answers 1 for an argument, 0 at the end of the line, -1
// when the argument does not fit out (out is then empty).
int nextArgument(const char** cursor, char* out, size_t capacity, int program);
