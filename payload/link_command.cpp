/*
 * Cuts a command into target and arguments without copying, so the parts stay valid only as long
 * as the command does. The first character decides between the quoted and unquoted forms.
 */
#include "payload/link_command.h"
#include <string.h>

int splitLinkCommand(const char* command, LinkCommand* parts, const char** fault) {
    *fault = nullptr;
    if (command[0] != '"') {
        // Archives made before quoting was understood read exactly as they always did.
        const char* blank = strchr(command, ' ');
        parts->target = command;
        parts->targetLength = blank ? (size_t)(blank - command) : strlen(command);
        // Only one blank is dropped here, so further blanks stay in the arguments; without a blank
        // this points at the terminator.
        parts->arguments = blank ? blank + 1 : command + parts->targetLength;
        return 0;
    }
    const char* close = strchr(command + 1, '"');
    if (!close) *fault = "the quoted link target has no closing quote";
    else if (close == command + 1) *fault = "the quoted link target is empty";
    else if (close[1] && close[1] != ' ') *fault = "a blank must follow the quoted link target";
    if (*fault) return 1;
    parts->target = command + 1;
    parts->targetLength = (size_t)(close - command - 1);
    const char* arguments = close + 1;
    while (*arguments == ' ') arguments++;
    parts->arguments = arguments;
    return 0;
}
