// The setup's own executable file as the source of its payload's entry data.
#pragma once
#include <windows.h>
#include "payload/payload_reader.h"

// Makes archive, opened on a resource of module, read its entries' data from module's
// file with ReadFile rather than from the mapped resource: the pages that the check and
// the copy read then belong to the file cache, not to this process. 0 when it does; 1
// when the file cannot be opened, the resource does not lie in it as it is, or the file
// does not agree with the block (readArchiveThrough), and the archive keeps its block.
// One archive at a time: a later call closes the file an earlier archive read.
int readPayloadFromFile(HMODULE module, PayloadArchive* archive);
