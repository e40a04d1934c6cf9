// Why a step of the install failed, for the account of a silent run: the file, folder
// or key the engine could not write and the system's error, noted where it happened.
// Only the first failure of a step is kept: what follows it is mostly its consequence.
#pragma once
#include <stdint.h>

// Notes object and the system's error code (a Win32 error or an HRESULT) unless a
// failure is noted already.
void noteFailure(const char* object, uint32_t error);
// The noted failure as "OBJECT: the system's text" into out, and forgets it; empty
// when none was noted.
void takeFailure(char* out, uint32_t capacity);
void forgetFailure();
