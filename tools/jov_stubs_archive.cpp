// Placeholder until the archive commands land.
#include <stdio.h>
#include "tools/jov_commands.h"
// Stands in for four archive commands: each prints that it is not built yet and answers 1, a
// failure.
static int notYet(char** argv) { fprintf(stderr, "jov %s: not built yet\n", argv[0]); return 1; }
int runPack(int, char** argv) { return notYet(argv); }
int runList(int, char** argv) { return notYet(argv); }
int runVerify(int, char** argv) { return notYet(argv); }
int runExtract(int, char** argv) { return notYet(argv); }
