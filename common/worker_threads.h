// A few threads running one job together: Win32 threads in the Windows programs
// (the toolchain's default thread model has no std::thread), POSIX threads on the host.
#pragma once

// Logical processors of this machine, at least 1.
unsigned processorCount();
// Runs body(context) on count threads at once, the calling thread among them, and
// returns when every one has ended. When a thread cannot be started, fewer run:
// body must share its work out so that any number of runners finishes it.
void runOnThreads(unsigned count, void (*body)(void*), void* context);
// The same with a part of its own for the calling thread: own(context) runs there while
// up to helpers threads run helper(context); returns when every one has ended.
void runBeside(unsigned helpers, void (*helper)(void*), void (*own)(void*), void* context);
// Gives the processor up for about a millisecond: for a thread waiting on another's
// progress that is not worth a wake-up of its own.
void pauseBriefly();
