#include "install/install_pause.h"
#include <windows.h>

enum { GATE_OPEN = 0, GATE_PAUSED = 1, GATE_CLOSED = 2, PAUSE_POLL_MS = 20 };

static volatile LONG gate = GATE_OPEN;

int pauseInstall() { return InterlockedCompareExchange(&gate, GATE_PAUSED, GATE_OPEN) == GATE_OPEN ? 0 : 1; }

void resumeInstall() { InterlockedCompareExchange(&gate, GATE_OPEN, GATE_PAUSED); }

int32_t installStopped(volatile int32_t* abortFlag) {
    while (gate == GATE_PAUSED) Sleep(PAUSE_POLL_MS);
    return *abortFlag;
}

int32_t installStoppedAtLastPoint(volatile int32_t* abortFlag) {
    // The wizard sets the flag before it lets go, so a Yes is seen here.
    while (InterlockedCompareExchange(&gate, GATE_CLOSED, GATE_OPEN) == GATE_PAUSED) Sleep(PAUSE_POLL_MS);
    return *abortFlag;
}

void resetInstallPause() { InterlockedExchange(&gate, GATE_OPEN); }
