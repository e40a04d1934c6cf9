#include "log_fixture.h"
#include <gtest/gtest.h>

std::string logText(const std::vector<FixtureRecord>& records, const char* name, const char* version) {
    InstallLog log;
    EXPECT_EQ(0, createInstallLog(&log, INSTALL_LOG_INITIAL_CAPACITY));
    addRecord(&log, "JovSetupInstallLog", "1", "0");
    addRecord(&log, "Name", name, nullptr);
    addRecord(&log, "Version", version, nullptr);
    addRecord(&log, "Datestamp", "18 Dec 2026 15:30:00", nullptr);
    for (const FixtureRecord& r : records) addRecord(&log, r.kind, r.value.c_str(), r.detail);
    std::string text(log.text, log.length);
    discardInstallLog(&log);
    return text;
}

// text is a copy, so the caller's string stays unscrambled.
std::string scrambled(std::string text) {
    scrambleLogBytes(reinterpret_cast<unsigned char*>(&text[0]), text.size());
    return text;
}

std::string hexDigest(const std::string& bytes) {
    char hex[SHA256_HEX_CAPACITY];
    sha256HexOf(bytes.data(), bytes.size(), hex);
    return hex;
}

// The caller frees the result with freeLogRecords.
LogRecords parsedLog(const std::vector<FixtureRecord>& records, const char* name, const char* version) {
    std::string bytes = scrambled(logText(records, name, version));
    LogRecords log;
    EXPECT_EQ(LogReadOk, readLogRecords(reinterpret_cast<const unsigned char*>(bytes.data()),
                                        bytes.size(), &log, nullptr));
    return log;
}
