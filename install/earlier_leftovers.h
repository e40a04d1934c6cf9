// The setup's side of an earlier installation of the same product (earlier_install.h
// decides the fates): its log is read when the uninstall entry vouches for it; after
// this run's files, shortcuts and registration are in place, what the earlier one made
// and this run does not make again is set aside through the run journal; once the run
// has succeeded the folders that were left empty go.
#pragma once
#include "install/earlier_install.h"
#include "install/installed_entry.h"

struct EarlierInstall {
    LogRecords log;              // count 0: no earlier installation this run trusts
    InstalledEntry entry;
    bool sameFolder;             // this run installs into the earlier folder
    uint32_t* emptiedFolders;    // records of log whose folders go after the run
    uint32_t emptiedCount;
};

// The earlier installation of setup.productName, when its entry names a log whose
// bytes have the digest the entry records and which is the same product's.
void loadEarlierInstall(EarlierInstall* earlier);
void freeEarlierInstall(EarlierInstall* earlier);

// Before anything of a run that moves the product to another folder: the Uninstall
// entry names the earlier installation besides this run's, so that a run killed on the
// way leaves the next one the earlier copy to take back and move again. Set through the
// journal (a rollback takes it back). 0 or 1.
int noteEarlierMove(const EarlierInstall& earlier);
// Once the run has succeeded and the earlier copy is gone.
void forgetEarlierMove();
// Removes folder and the folders below it when they hold no file (links to folders are
// not followed): what a move killed at its end left of the earlier copy. true when
// folder went.
bool removeEmptyFolders(const char* folder);

// Sets aside what this run (the records of setup.installLog) does not make again,
// and puts what still belongs to the product into setup.installLog after its header.
// A file that cannot be set aside stays, and stays in the log, in the same folder; in
// another folder it fails the run (no copy may stay without an entry). 0, or 1 with
// the reason in failure (cut to its capacity).
int setAsideEarlierLeftovers(EarlierInstall* earlier, char (&failure)[EARLIER_TEXT_CAPACITY]);

// After a successful run, when the set-aside files are gone: the folders left empty.
void removeEmptiedFolders(const EarlierInstall& earlier);
