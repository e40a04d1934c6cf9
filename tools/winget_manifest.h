// A Windows Package Manager manifest (schema 1.10.0) for a finished setup: the version,
// installer and default-locale files of a multi-file manifest.
#pragma once
#include <string>
#include "payload/payload_reader.h"

struct WingetRequest {
    const char* folder;      // where the three files go, made when missing
    const char* identifier;  // Publisher.Product
    const char* url;         // where the setup is downloaded from (https://...)
    const char* license;     // the licence named in the default locale
};

// What is wrong with the request, before anything is made: 0, or 1 with error set.
int wingetRequestFault(const WingetRequest& request, std::string* error);

// Writes the files for the setup at setupPath, whose payload is archive: the product's
// texts from stage 0 (in the manifest's ?CodePage), the setup's SHA-256, its switches
// and return codes, and the Uninstall key's name as the product code. 0 on success; 1
// with error set.
int writeWingetManifest(const WingetRequest& request, const PayloadArchive& archive, const std::string& setupPath,
                        std::string* error);
