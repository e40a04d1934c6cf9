/*
 * Reads texts and stage numbers out of the global payload through the archive reader.
 */
#include "install/entry_text.h"
#include "app/setup_state.h"
#include "common/fixed_text.h"

int readEntryText(int32_t index, char (&text)[ENTRY_TEXT_CAPACITY]) {
    text[0] = '\0';
    uint32_t size = 0;
    int crcOk = 0;
    unsigned char* data = readEntry(payload, index, &size, READ_APPEND_NUL, &crcOk);
    if (!data) return 1;
    // The appended NUL ends the copy even when the content holds none of its own.
    int failed = copyText(text, reinterpret_cast<const char*>(data));
    freeEntryData(data);
    return failed;
}

int32_t controlStageProperty(const char* name) {
    return parseStageNumber(propertyText(payload, setup.controlStage, name));
}
