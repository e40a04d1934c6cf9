// The plain-text account of a run that a /LOG= switch asks for: each step's outcome and
// every message a box would have shown, one "label: text" line at a time. Each line is
// appended through a handle of its own, so that what was written before a crash or a
// kill is on the disk. Windows.
#pragma once

// Creates the file at path afresh with its first line; 1 when it cannot be written.
int startAccountFile(const char* path, const char* firstLine);
// Appends "label: text" and CR LF; nothing when path is empty.
void accountFileLine(const char* path, const char* label, const char* text);
