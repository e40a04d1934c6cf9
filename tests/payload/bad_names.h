// Names against the rules: each breaks one rule in one kind of manifest line. The
// packer must refuse them, and the setup must refuse a hand-made archive that holds
// them before it writes anything.
#pragma once
#include <vector>
#include "payload/payload_writer.h"

// The setup text a property's value becomes (through the product script), if any.
// TYPE_TEXT: a file type's verb or icon, which only the archive holds.
enum BadNameText { NAME_ONLY, COMPANY_TEXT, PRODUCT_TEXT, VERSION_TEXT, MAIN_EXE_TEXT, TYPE_TEXT };

struct BadName {
    const char* kind;   // manifest kind: file, folder, link or property
    const char* name;
    const char* value;  // the link's command or the property's value; null for files and folders
    const char* fault;  // part of the packer's message
    BadNameText text;
};

std::vector<BadName> badNames();

// A small product archive's entries (control stage 2 with copy stage 10, folder stage
// 20 and link stage 21), with bad's entry last when its name is at fault, or bad's
// value in its stage 0 property; null bad gives the product alone.
std::vector<PackEntry> productEntriesWith(const BadName* bad);
