// The subcommands of jov. Each gets its own argv with the command name at argv[0]
// and answers the process exit code: 0 done, 1 refused or failed, 2 wrong usage.
// Messages go to stderr as "jov COMMAND: what: the system's reason".
#pragma once

int runPack(int argc, char** argv);
int runList(int argc, char** argv);
int runVerify(int argc, char** argv);
int runCheck(int argc, char** argv);
int runExtract(int argc, char** argv);
int runMakeSetup(int argc, char** argv);
int runMp3(int argc, char** argv);
int runAlbum(int argc, char** argv);
int runLog(int argc, char** argv);

// Prints the usage of the named command and a pointer to its help to stderr;
// answers 2, the exit code of a usage mistake.
int commandUsage(const char* name);
