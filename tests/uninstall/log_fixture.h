// Install logs for the tests, written with the setup program's own log writer.
#pragma once
#include <string>
#include <vector>
#include "install/install_log.h"
#include "install/log_records.h"

struct FixtureRecord {
    const char* kind;
    std::string value;
    const char* detail;  // null: no detail
};

// The unscrambled text: the header of a log of product name/version, then records.
std::string logText(const std::vector<FixtureRecord>& records, const char* name = "Jov Demo",
                    const char* version = "1.2.3");
std::string scrambled(std::string text);
// The SHA-256 of bytes in hexadecimal, as the uninstall entry holds a log's digest.
std::string hexDigest(const std::string& bytes);
// Parses a log of these records; fails the test when it does not parse.
LogRecords parsedLog(const std::vector<FixtureRecord>& records, const char* name = "Jov Demo",
                     const char* version = "1.2.3");
