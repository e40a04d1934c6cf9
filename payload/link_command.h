// The stored command of a link entry: a target relative to the installation folder,
// then the arguments. A target in double quotes runs to the closing quote, so it may
// hold blanks, and the arguments follow after a blank; an unquoted target ends at the
// first blank, and everything after that one blank is the arguments.
#pragma once
#include <stddef.h>

struct LinkCommand {
    const char* target;     // into the command; not terminated where a quote or blank ends it
    size_t targetLength;
    const char* arguments;  // into the command, up to its end; empty when there are none
};

// Splits command into parts. 0 on success; 1 with *fault set (and parts unusable) when
// a quoted target has no closing quote, is empty, or is followed by something else
// than a blank.
int splitLinkCommand(const char* command, LinkCommand* parts, const char** fault);
