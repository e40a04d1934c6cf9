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

// The last component of path, without a trailing "\", into out (capacity bytes);
// empty for a path without one. 0 on success; 1 when it does not fit.
int lastComponent(char* out, size_t capacity, const char* path);
// folder appended to path as a component of its own, unless path's last component
// is folder already (compared ignoring ASCII case) or folder is empty. A picked
// folder thus gets the product's own folder below it. 0 on success; 1 when the
// result would not fit, leaving path unchanged.
int appendProductFolder(char* path, size_t capacity, const char* folder);
// 1 when ancestor is path itself or one of the folders path lies in (ignoring ASCII
// case and trailing "\").
int pathWithin(const char* path, const char* ancestor);

// 1 for a drive's root alone ("C:" or "C:\"), which is no folder to install into.
int isDriveRoot(const char* path);

template <size_t N> int addBackslash(char (&path)[N]) { return addBackslash(path, N); }
template <size_t N> int appendProductFolder(char (&path)[N], const char* folder) {
    return appendProductFolder(path, N, folder);
}
