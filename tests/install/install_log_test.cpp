/*
 * Checks the install log as a growing text buffer, the byte scramble its text goes through, and
 * the digest taken of the scrambled form. The fixture gives its tests a newly created log and
 * discards it afterwards, while the plain tests further down manage their own. Text goes in
 * through appendText, or through addRecord as a whole record, and is read back by length, because
 * the buffer also keeps a closing NUL that is not part of the text.
 */
#include <gtest/gtest.h>
#include <string>
#include "install/install_log.h"

namespace {

struct LogFixture : ::testing::Test {
    InstallLog log;
    void SetUp() override { ASSERT_EQ(0, createInstallLog(&log, INSTALL_LOG_INITIAL_CAPACITY)); }
    void TearDown() override { discardInstallLog(&log); }
    std::string text() const { return std::string(log.text, log.length); }
};

TEST_F(LogFixture, RecordsAreKindQuotedValueOptionalDetailAndCrLf) {
    addRecord(&log, "JovSetupInstallLog", "1", "0");
    addRecord(&log, "Name", "Jov Player", nullptr);
    addRecord(&log, "WF", "C:\\P\\a b.txt", "c");
    EXPECT_EQ("JovSetupInstallLog=\"1\",\"0\"\r\nName=\"Jov Player\"\r\nWF=\"C:\\P\\a b.txt\",\"c\"\r\n", text());
}

TEST_F(LogFixture, RecordWithoutKindOrValueAddsNothing) {
    EXPECT_EQ(1, addRecord(&log, nullptr, "v", nullptr));
    EXPECT_EQ(1, addRecord(&log, "K", nullptr, "c"));
    EXPECT_EQ(0u, log.length);
    EXPECT_EQ('\0', log.text[0]);
}

TEST_F(LogFixture, BufferDoublesOnlyWhenTextAndNulNoLongerFit) {
    std::string chunk(1022, 'x');
    ASSERT_EQ(0, appendText(&log, chunk.c_str()));
    ASSERT_EQ(0, appendText(&log, "y"));  // 1023 bytes + NUL = 1024
    EXPECT_EQ(1024u, log.capacity);
    // The text becomes 1024 bytes and needs 1025 with its NUL, so this single byte doubles the
    // buffer.
    ASSERT_EQ(0, appendText(&log, "z"));
    EXPECT_EQ(2048u, log.capacity);
    EXPECT_EQ(1024u, log.length);
    EXPECT_EQ(chunk + "yz", text());
    EXPECT_EQ('\0', log.text[log.length]);
}

TEST_F(LogFixture, OneLargeAppendGrowsSeveralTimes) {
    // With "ab" this makes 5002 bytes and a NUL. 4096 is still too small, so one append has to go
    // on doubling until 8192.
    std::string big(5000, 'q');
    ASSERT_EQ(0, appendText(&log, "ab"));
    ASSERT_EQ(0, appendText(&log, big.c_str()));
    EXPECT_EQ(8192u, log.capacity);
    EXPECT_EQ("ab" + big, text());
}

TEST(InstallLog, UncreatedLogRefusesText) {
    InstallLog log;
    emptyInstallLog(&log);
    EXPECT_EQ(1, appendText(&log, "x"));
    EXPECT_EQ(1, addRecord(&log, "K", "v", nullptr));
    discardInstallLog(&log);  // harmless on an empty log
    EXPECT_EQ(1, createInstallLog(&log, 0));
}

TEST(LogScramble, KeySequenceStartsAtStartAndAddsStep) {
    // A zero byte comes out as the key itself, so the first two show the key sequence. 0xFF makes
    // the sum pass 255 and shows that it wraps.
    unsigned char bytes[3] = {0, 0, 0xFF};
    scrambleLogBytes(bytes, sizeof bytes);
    EXPECT_EQ(LOG_SCRAMBLE_START, bytes[0]);
    EXPECT_EQ((LOG_SCRAMBLE_START + LOG_SCRAMBLE_STEP) & 0xFF, bytes[1]);
    EXPECT_EQ((0xFF + LOG_SCRAMBLE_START + 2 * LOG_SCRAMBLE_STEP) & 0xFF, bytes[2]);
}

TEST(LogScramble, RoundTripRestoresEveryByteValue) {
    std::string original;
    // 7 is odd, so each run of 256 bytes holds every value once. The 7 extra bytes make the
    // length, 775, no multiple of 256.
    for (int i = 0; i < 3 * 256 + 7; i++) original += static_cast<char>(i * 7 + 3);
    std::string bytes = original;
    auto* p = reinterpret_cast<unsigned char*>(&bytes[0]);
    scrambleLogBytes(p, bytes.size());
    EXPECT_NE(original, bytes);
    unscrambleLogBytes(p, bytes.size());
    EXPECT_EQ(original, bytes);
}


// The digest the setup registers is that of the file as written: the scrambled bytes,
// whose key runs on across the pieces the text is hashed in.
TEST(LogDigest, IsTheDigestOfTheScrambledFileAndLeavesTheTextAlone) {
    // The lengths lie around 4096 to catch a key that restarts or skips where one piece ends and
    // the next begins.
    for (size_t length : {0, 1, 4095, 4096, 4097, 10000}) {
        SCOPED_TRACE(length);
        InstallLog log;
        ASSERT_EQ(0, createInstallLog(&log, INSTALL_LOG_INITIAL_CAPACITY));
        std::string text;
        for (size_t i = 0; i < length; i++) text += static_cast<char>('A' + i % 53);
        ASSERT_EQ(0, appendText(&log, text.c_str()));
        std::string file = text;
        scrambleLogBytes(reinterpret_cast<unsigned char*>(&file[0]), file.size());
        Sha256 hash;
        sha256Start(&hash);
        sha256Add(&hash, file.data(), file.size());
        unsigned char digest[SHA256_DIGEST_SIZE];
        sha256Finish(&hash, digest);
        char expected[SHA256_HEX_CAPACITY], got[SHA256_HEX_CAPACITY];
        sha256Hex(digest, expected);
        logFileDigest(log, got);
        EXPECT_STREQ(expected, got);
        EXPECT_EQ(text, std::string(log.text, log.length));
        discardInstallLog(&log);
    }
}

}  // namespace
