// The pause of the install while the user is asked whether to abort it. The wizard
// pauses before it asks and lets go when the answer is in; the worker waits at its
// poll points while paused, so that Yes always finds something to undo and No
// finds the install where it was. Once the worker has passed its last point of
// return nothing can be paused any more: the install is complete.
#pragma once
#include <stdint.h>

// Wizard side. 0 when the worker now waits at its next poll point; 1 when it is past
// its last one (the question would come too late).
int pauseInstall();
// Lets the worker go on; set abortRequested first to have it stop there.
void resumeInstall();

// Worker side: waits while paused, then answers *abortFlag (nonzero: stop).
int32_t installStopped(volatile int32_t* abortFlag);
// The same at the worker's last point of return: after it answers 0 the install is
// complete and every later pauseInstall answers 1.
int32_t installStoppedAtLastPoint(volatile int32_t* abortFlag);
// Opens the gate again for a new install (the worker is not running).
void resetInstallPause();
