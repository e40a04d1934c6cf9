// The allocation functions without exceptions for the shipped programs. The runtime's
// nothrow new calls the throwing one inside a try block, which alone pulls the whole
// exception machinery (unwinder, thread library, name demangler) into a program that
// never throws; these answer null on failure straight from malloc, and the runtime's
// delete (free) releases them.
#include <stdlib.h>
#include <new>

void* operator new(size_t size, const std::nothrow_t&) noexcept { return malloc(size ? size : 1); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return malloc(size ? size : 1); }
