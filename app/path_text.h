// In-place edits of folder paths held in fixed buffers.
#pragma once
#include <stddef.h>

// Appends "\" unless the text already ends with one (an empty text becomes "\").
// 0 on success; 1 when there is no room, leaving the text unchanged.
int addBackslash(char* path, size_t capacity);
// Removes one trailing "\" if present.
void removeBackslash(char* path);
// Removes one trailing "\", then cuts at the last remaining "\" (which goes too);
// a text without "\" becomes empty.
void removeLastComponent(char* path);

// 1 for a drive's root alone ("C:" or "C:\"), which is no folder to install into.
int isDriveRoot(const char* path);

template <size_t N> int addBackslash(char (&path)[N]) { return addBackslash(path, N); }
