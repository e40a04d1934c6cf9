// A manifest is UTF-8 text, with or without a byte-order mark; the names and texts it
// gives are written into the archive in the setup's ANSI code page (Windows-1252
// unless the manifest's ?CodePage names another), which is what the setup shows.
#pragma once
#include <stdint.h>
#include <string>

enum { DEFAULT_CODE_PAGE = 1252 };

// text in UTF-8 into out in the code page. 0 on success; 1 with fault set to what
// stops it: bytes that are not UTF-8, or a character the code page cannot hold.
int utf8ToCodePage(const std::string& text, uint32_t codePage, std::string* out, std::string* fault);

// text in the code page back into UTF-8: 0, or 1 at a byte the code page leaves undefined.
int codePageToUtf8(const std::string& text, uint32_t codePage, std::string* out);

// The code page a ?CodePage value names ("1252", "cp1250", "windows-1251"): 0 with
// *codePage set, or 1 when it names none the packer writes.
int parseCodePage(const std::string& value, uint32_t* codePage);
