// Writing one file of the installation so that a failed or killed run can put the disk
// back. A file that does not exist is written straight into place once the run journal
// names it. An existing file gets its new content in a temporary file beside it; when
// that is complete, the old file is renamed aside (same volume, no space needed) and
// the new one moved into its place. Where sharing refuses the rename but the file
// opens for writing, the old content is copied aside and the new one written into the
// file in place. Where neither can be done (a program holds the file without sharing
// it), a write whose caller allows it (held) leaves the new content beside it for
// Windows to move into place at the next restart. Set-aside files are dropped when the run succeeds (commitRun) or put back
// when it fails (rollbackRun).
#pragma once
#include <windows.h>
#include <stdint.h>

struct FileWrite {
    HANDLE file;              // the target (new file) or the temporary file
    bool replacing;           // the target existed
    bool held;                // the target is held by another program, and may wait for the restart
    char target[MAX_PATH];
    char temporary[MAX_PATH];
    // Set by finishFileWrite: a file of this run that stays until Windows restarts (the
    // set-aside old content of a held target, or the new content waiting beside it),
    // else empty; atRestart: the new content replaces the target only at the restart.
    char staysToRestart[MAX_PATH];
    bool atRestart;
};

enum { FILE_WRITE_TAKEN = 2 };

// Opens the destination path for writing; the caller has looked at it, or knows: it
// holds a file (replacing) or nothing, never a folder. 0; 1 on failure; FILE_WRITE_TAKEN
// when a path said to hold nothing holds something. Nothing is left behind on either.
// staged: the content is proved only at its end, so a new file too is written beside
// its target first and moved into place by finishFileWrite.
int openFileWrite(FileWrite* w, const char* path, bool replacing, bool staged = false);
// Appends size bytes. 0 or 1.
int writeFilePiece(FileWrite* w, const void* data, uint32_t size);
// Gives the file fileTime (all three times) when not 0 and puts it in place. 0, or 1
// after which the target is as it was before openFileWrite; FILE_WRITE_TAKEN, with
// nothing left behind, when a staged new file finds its target taken meanwhile.
int finishFileWrite(FileWrite* w, uint64_t fileTime);
// Gives up: the partial file goes, the target is as it was.
void discardFileWrite(FileWrite* w);

// A file of an earlier installation that this run does not make again: renamed to
// aside beside it, named in the journal first, so that a failed run puts it back and a
// successful one drops it. 0, or 1 when it cannot be moved (a program holds it), and
// then nothing is noted.
int setAsideGoing(const char* path, char (&aside)[MAX_PATH]);

// The four steps for content that is in memory.
int writeWholeFile(const char* path, const void* data, uint32_t size, uint64_t fileTime);
