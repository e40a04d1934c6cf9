// Shared pieces of the engine tests under Wine: the process-wide records, the test
// archive, scratch folders, disk and registry helpers, and a thread that answers the
// message boxes and the newer-file question the engine opens.
#pragma once
#include <windows.h>
#include <stdint.h>
#include <string>
#include <vector>
#include "app/setup_state.h"

// The product script seen by the worker: answers every event with eventAnswer.
extern int32_t eventAnswer;

// Loads fixture archive name (built beside the test) into payload. 0 or 1.
int loadTestArchive(const char* name);
// Writable copy of the loaded archive bytes, for tests that corrupt or patch it.
std::vector<unsigned char>& archiveBytes();
// Renames entry index in place (inline header and directory copy); newName may be
// shorter than the old name, never longer.
void patchEntryName(int32_t index, const char* newName);
void patchEntryFileTime(int32_t index, uint64_t fileTime);
// Overwrites the content of stored entry index with text and NULs (not longer than the
// old content); the entry's CRC is left as it was.
void patchEntryText(int32_t index, const char* text);
// Makes bytes (a hand-made archive) the loaded payload. 0 or 1.
int loadArchiveBytes(const std::vector<unsigned char>& bytes);

// A fresh empty folder C:\jovtest\<name>\ (ends with a backslash).
std::string scratchFolder(const std::string& name);
// Resets the engine's part of setup, creates a fresh log and points installFolder,
// groupFolder and desktopFolder below folder.
void resetEngine(const std::string& folder);
std::string logText();
// The log's action records (everything after the four header lines when present).
std::vector<std::string> logLines();

int32_t entryIndex(int32_t stage, const char* name);
uint64_t entryTime(int32_t index);

bool fileExists(const std::string& path);
std::string readFileText(const std::string& path);
void writeFileText(const std::string& path, const std::string& text, uint64_t time);
uint64_t fileWriteTime(const std::string& path);
// Files in folder (not recursive), names only.
std::vector<std::string> folderNames(const std::string& folder);
// Everything below folder, recursively: one line per folder, and per file with its
// write time and content, in a stable order. Two equal snapshots mean nothing changed.
std::vector<std::string> treeSnapshot(const std::string& folder);

enum : uint64_t { SECONDS = 10000000ull };

// A registry value as text (REG_SZ) or bytes; exists false when missing.
struct RegValue {
    bool exists;
    DWORD type;
    std::string data;
};
RegValue readRegValue(HKEY root, const std::string& key, const char* name);
bool regKeyExists(HKEY root, const std::string& key);
// Creates key with every missing level and sets the string value name (null: the default).
void setRegValue(HKEY root, const std::string& key, const char* name, const std::string& text);
void deleteRegTree(HKEY root, const std::string& key);

// Answers what the engine shows while it lives: message boxes with OK, or Cancel when
// they have no OK (their texts are collected), the newer-file dialog with the given
// button id.
struct DialogAnswerer {
    explicit DialogAnswerer(int newerFileButton = 1);
    ~DialogAnswerer();
    std::vector<std::string> boxTexts();
    int newerFileQuestions();
    std::vector<std::string> newerFileTexts;  // 2005, 2006, 2007, 2008 of the last one
    int newerFileButton;
    bool escapeFirst = false;   // try Escape (IDCANCEL) on the question before the button
    bool escapeClosed = false;  // the question closed on Escape
    HANDLE thread;
    volatile LONG stop;
    CRITICAL_SECTION lock;
    std::vector<std::string> boxes;
    int questions;
};
