/*
 * Composes the version string and the welcome page's text in a scratch buffer on the stack and
 * hands the result over whole. A text too long for the scratch buffer or for the caller's room
 * gives 1 with out untouched. Null and empty properties are treated alike.
 */
#include "generic/product_texts.h"
#include <stdio.h>
#include <string.h>

namespace {

const char* partOrZero(const char* part) { return part && *part ? part : "0"; }
bool given(const char* text) { return text && *text; }

// Formats into a scratch buffer and copies it out only when all of it fits.
int deliver(char* out, size_t capacity, const char* text, int length) {
    // length leaves out the terminator, so 10 characters need a capacity of 11. A negative length
    // is a failed snprintf.
    if (length < 0 || (size_t)length >= capacity) return 1;
    memcpy(out, text, (size_t)length + 1);
    return 0;
}

}  // namespace

int composeVersionText(char* out, size_t capacity, const char* major, const char* minor, const char* build) {
    char text[1024];
    int n = snprintf(text, sizeof text, "%s.%s.%s", partOrZero(major), partOrZero(minor), partOrZero(build));
    // snprintf returns the length it wanted, not what it wrote. Testing that first keeps deliver
    // from reading past the end of text when capacity is larger.
    return n >= (int)sizeof text || deliver(out, capacity, text, n);
}

int composeWelcomeText(char* out, size_t capacity, const char* product, const char* version, const char* date,
                       const char* webSite) {
    char versionPart[300] = "", datePart[32] = "", text[1200];
    if (given(version)) snprintf(versionPart, sizeof versionPart, " version %s", version);
    if (given(date)) snprintf(datePart, sizeof datePart, ", built %.*s,", (int)WELCOME_DATE_SHOWN, date);
    int n = snprintf(text, sizeof text,
                     "This setup program will install %s%s%s on to your computer."
                     "\r\n\r\nClose any other programs you are currently running then click the "
                     "\"Next\" button to proceed.%s%s",
                     product ? product : "", versionPart, datePart, given(webSite) ? "\r\n\r\n" : "",
                     given(webSite) ? webSite : "");
    return n >= (int)sizeof text || deliver(out, capacity, text, n);
}
