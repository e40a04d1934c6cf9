/*
 * Runs the copy stages onto a drive with no room for big.bin and checks what the product folder
 * holds afterwards: small.bin byte for byte, the old big.bin untouched and no third name.
 */
#include <gtest/gtest.h>
#include "engine_support.h"
#include "install/extract_entry.h"
#include "app/page_protocol.h"

namespace {

// Drive R: is a 1 MB tmpfs mapped by run_disk_full_test.sh; without it the test skips.
TEST(DiskFull, FileThatDoesNotFitLeavesTheEarlierFileAndNoTemporary) {
    if (GetDriveTypeA("R:\\") == DRIVE_NO_ROOT_DIR) GTEST_SKIP() << "no small drive R: (mounting a tmpfs needs root)";
    ASSERT_EQ(0, loadTestArchive("diskfull.jsa"));
    resetEngine("R:\\");
    std::string product = setup.installFolder;
    CreateDirectoryA(product.c_str(), nullptr);
    std::string big = product + "big.bin";
    // Dated 3600 seconds before the archive's entry, so the file on disk is the older of the two
    // when the copy meets it.
    writeFileText(big, "the big file as it was", entryTime(entryIndex(10, "big.bin")) - 3600 * SECONDS);

    EXPECT_EQ(ANSWER_FAILED, runCopyStages());

    uint32_t smallSize = 0;
    const char* name;
    uint16_t flags;
    uint64_t time;
    entryInfo(payload, entryIndex(10, "small.bin"), &name, &smallSize, &flags, &time);
    std::string small = readFileText(product + "small.bin");
    EXPECT_EQ(smallSize, small.size());
    EXPECT_EQ(0, memcmp(small.data(), entryDataInPlace(payload, entryIndex(10, "small.bin"), nullptr), small.size()));
    EXPECT_EQ("the big file as it was", readFileText(big));
    // Windows promises no order for a folder listing, so the names are sorted before the
    // comparison.
    std::vector<std::string> names = folderNames(product);
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"big.bin", "small.bin"}), names);
}

}  // namespace
