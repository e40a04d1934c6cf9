// Placeholder until the mp3 command lands.
#include <stdio.h>
#include "tools/jov_commands.h"
int runMp3(int, char** argv) { fprintf(stderr, "jov %s: not built yet\n", argv[0]); return 1; }
