/*
 * Checks that writeLogFile stores the scrambled log text, replaces an earlier file of the same
 * name, and leaves that file as it was when the write fails. The fixture works in a scratch folder
 * named after the running test and puts two records into the global setup.installLog, whose plain
 * text is the reference for the comparisons.
 */
#include <gtest/gtest.h>
#include "engine_support.h"
#include "install/log_file.h"

namespace {

struct LogFile : ::testing::Test {
    std::string folder;
    void SetUp() override {
        folder = scratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        resetEngine(folder);
        addRecord(&setup.installLog, "JovSetupInstallLog", "1", "0");
        addRecord(&setup.installLog, "WF", "C:\\P\\x.txt", "c");
    }
    static std::string unscrambled(std::string bytes) {
        unscrambleLogBytes(reinterpret_cast<unsigned char*>(&bytes[0]), bytes.size());
        return bytes;
    }
};

TEST_F(LogFile, FileHoldsExactlyTheScrambledTextAndTheLogStaysReadable) {
    std::string text = logText();
    std::string path = folder + "Main.jsi";
    ASSERT_EQ(0, writeLogFile(path.c_str()));
    std::string bytes = readFileText(path);
    ASSERT_EQ(text.size(), bytes.size());
    EXPECT_NE(text, bytes);
    // The first key byte is LOG_SCRAMBLE_START itself, and J is the first letter of the first
    // record.
    EXPECT_EQ(static_cast<char>(('J' + LOG_SCRAMBLE_START) & 0xFF), bytes[0]);
    EXPECT_EQ(text, unscrambled(bytes));
    EXPECT_EQ(text, logText());
}

TEST_F(LogFile, ReadOnlyEarlierLogIsReplaced) {
    std::string path = folder + "Main.jsi";
    writeFileText(path, "earlier log", 0);
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_EQ(0, writeLogFile(path.c_str()));
    EXPECT_EQ(logText(), unscrambled(readFileText(path)));
}

TEST_F(LogFile, FailedWriteKeepsTheEarlierLogAndLeavesNoTemporary) {
    std::string path = folder + "Main.jsi";
    writeFileText(path, "earlier log", 0);
    // Share mode 0 keeps others from opening the file, so it cannot be replaced until this handle
    // is closed.
    HANDLE lock = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, lock);
    EXPECT_EQ(1, writeLogFile(path.c_str()));
    CloseHandle(lock);
    EXPECT_EQ("earlier log", readFileText(path));
    EXPECT_EQ(std::vector<std::string>{"Main.jsi"}, folderNames(folder));
    EXPECT_EQ(1, writeLogFile((folder + "Missing\\Main.jsi").c_str()));
    EXPECT_EQ(1, writeLogFile(""));
    // An empty path plus the temporary suffix would be a file in the current directory.
    EXPECT_FALSE(fileExists(".~j0"));
}

}  // namespace
