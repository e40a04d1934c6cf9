// The subcommands of jov. Each gets its own argv with the command name at argv[0]
// and answers the process exit code: 0 success, 1 failure, 2 wrong usage.
#pragma once

int runPack(int argc, char** argv);
int runList(int argc, char** argv);
int runVerify(int argc, char** argv);
int runExtract(int argc, char** argv);
int runMp3(int argc, char** argv);
int runAlbum(int argc, char** argv);
int runLog(int argc, char** argv);
