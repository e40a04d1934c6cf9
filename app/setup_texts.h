// The texts the setters and the progress page compose from product properties.
// Each answers 0, or 1 when an input is null or the result would not fit; on 1 the
// output is left unchanged.
#pragma once
#include <stddef.h>

// out = a followed by b.
int joinText(char* out, size_t capacity, const char* a, const char* b);
// The installation folder from "?DefLocation": a leading ":" takes the drive letter of
// the Windows folder; the result ends in "\".
int composeDefaultLocation(char* out, size_t capacity, const char* windowsFolder,
                           const char* location);
// programsFolder, the group name and a trailing "\".
int composeGroupFolder(char* out, size_t capacity, const char* programsFolder,
                       const char* group);
// installFolder plus mainExe with the extension of its file name replaced by ".jsi",
// or ".jsi" appended when the file name has none.
int composeInstallLogPath(char* out, size_t capacity, const char* installFolder,
                          const char* mainExe);
// text as a button's label shows it: every "&" doubled, so that none becomes an
// access key. capacity twice the text's length plus one always suffices.
int labelText(char* out, size_t capacity, const char* text);
// The product's web site as an address a browser opens: "http://" in front unless it
// starts with a scheme ("https://", "ftp://", "mailto:"). An empty site stays empty.
int composeWebAddress(char* out, size_t capacity, const char* site);
// The day as the Programs list reads an install date: "YYYYMMDD".
int composeInstallDate(char* out, size_t capacity, unsigned year, unsigned month, unsigned day);
