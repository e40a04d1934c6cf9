// Placeholder until the log command lands.
#include <stdio.h>
#include "tools/jov_commands.h"
int runLog(int, char** argv) { fprintf(stderr, "jov %s: not built yet\n", argv[0]); return 1; }
