// The lock name of a product: the same for every spelling Windows takes for one
// Uninstall entry, another for another entry, and always a valid mutex name.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include "common/run_lock.h"

namespace {

std::string lockOf(const char* entry) {
    char name[RUN_LOCK_NAME_CAPACITY];
    runLockName(entry, name);
    return name;
}

TEST(RunLockName, OneNamePerEntryWhateverItsCase) {
    const std::string lock = lockOf("Jov AudioVision 2");
    EXPECT_EQ(lock, lockOf("JOV AUDIOVISION 2"));
    EXPECT_EQ(lock, lockOf("jov audiovision 2"));
    for (const char* other : {"Jov AudioVision 3", "Jov AudioVision 2 ", "Jov AudioVision", ""})
        EXPECT_NE(lock, lockOf(other)) << other;
    EXPECT_NE(lockOf("\xC4pfel"), lockOf("\xE4pfel"));  // only ASCII letters fold
}

TEST(RunLockName, IsAPrefixAndHexDigitsWithoutABackslash) {
    const char* const entries[] = {"Jov AudioVision 2", "", "a\\b", "\xFF\x01\x7F",
                                   "a very long product name that goes on and on beyond the lock name's room"};
    for (const char* entry : entries) {
        std::string lock = lockOf(entry);
        ASSERT_EQ(strlen("JovSetup-") + 32, lock.size()) << entry;
        EXPECT_EQ(0u, lock.find("JovSetup-")) << entry;
        EXPECT_EQ(std::string::npos, lock.find_first_not_of("0123456789abcdef", strlen("JovSetup-"))) << entry;
    }
    EXPECT_NE(lockOf("Jov AudioVision 2"), SHARED_RUN_LOCK_NAME);
}

}  // namespace
