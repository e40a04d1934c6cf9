// Files whose new content waits beside them until Windows restarts, because another
// program holds them without sharing: Windows moves each into place at the restart
// (MoveFileEx with MOVEFILE_DELAY_UNTIL_REBOOT). A run that is rolled back takes its
// own entries out of Windows' list again, so that a later file of the same name is
// never moved over the target.
#pragma once

// Schedules source to replace target at the restart and remembers it for this run.
// 0, or 1 with GetLastError telling why.
int replaceAtRestart(const char* source, const char* target);
// Takes this run's scheduled replacements out of the list (their sources have gone with
// the rollback).
void withdrawRestartReplacements();
