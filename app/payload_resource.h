// The setup program's payload: the archive in its own OSP resource.
#pragma once

// Opens resource OSP setup.payloadResourceId of setup.instance into the global
// payload. 0 on success; 1 when the resource is missing or not loadable, or its
// magic or format version is wrong. Its entries' data is then read from the setup's
// own file where that works (payload/payload_file.h).
int openPayload();
