// Authenticode signatures of setup programs, made and checked by osslsigncode.
#pragma once
#include <string>

struct SignRequest {
    const char* keyFile;       // PKCS#12 file with the certificate and its key
    const char* passwordFile;  // its password, read by osslsigncode itself; null for none
    const char* timestampUrl;  // an RFC 3161 time-stamping service; null for none
};

// Signs the program at in into out (SHA-256). 0 on success; 1 with error set to
// osslsigncode's reason, out then removed.
int signProgram(const char* in, const char* out, const SignRequest& request, std::string* error);

enum SignatureState {
    SIGNATURE_VALID,
    SIGNATURE_INVALID,   // detail says why
    SIGNATURE_NO_TOOL,   // signed, but osslsigncode is not installed to check it
};

// Checks the signature of a signed program; caFile, when not null, adds trusted roots.
int checkSignature(const char* path, const char* caFile, std::string* detail);
