// The plain-text account of an unattended run (setup.exe /S /LOG=file): each step's
// outcome and every message that a message box would have shown. Nothing is written
// while setup.accountPath is empty.
#pragma once

// Creates the account file afresh with its first line; 1 when it cannot be written.
int startAccount(const char* firstLine);
// Appends "label: text" and CR LF.
void accountLine(const char* label, const char* text);
