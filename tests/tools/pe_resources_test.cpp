// The PE resource writer behind make-setup, on a small image made in memory: what it
// puts in reads back, what follows the resources moves intact, the headers agree with
// the new layout; images it cannot rewrite and broken resource trees are refused.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "common/little_endian.h"
#include "tests/tools/small_pe.h"
#include "tools/pe/icon_group.h"
#include "tools/pe/setup_payload.h"

namespace {

// The file header starts at 0x44, after the four signature bytes at 0x40, and is 20 bytes long, so
// the optional header starts at 0x58. Its data directories begin 96 bytes in and take 8 bytes
// each: address, then size.
enum { OPT = 0x44 + 20, TABLE = OPT + 224 };

// i * 7 alone repeats every 256 bytes, so data displaced by 256 would still compare equal. The i
// >> 8 term prevents that: with seed 3, byte 0 is 3 and byte 256 is 4.
std::vector<unsigned char> pattern(size_t size, unsigned seed) {
    std::vector<unsigned char> v(size);
    for (size_t i = 0; i < size; i++) v[i] = (unsigned char)(seed + i * 7 + (i >> 8));
    return v;
}

// Rewrites image with resources; fails the test when the writer refuses.
std::vector<unsigned char> rewritten(const std::vector<unsigned char>& bytes, std::vector<PeResource> resources) {
    // The checks are EXPECT because a fatal ASSERT cannot be used in a function that returns a
    // value. After a refusal the caller still gets whatever out holds, along with the recorded
    // failure.
    PeImage image;
    std::string error;
    std::vector<unsigned char> out;
    EXPECT_EQ(0, readPeImage(bytes.data(), bytes.size(), &image, &error)) << error;
    EXPECT_EQ(0, rewriteResources(image, resources, image.fileAlignment, &out, &error)) << error;
    return out;
}

// The image goes back to the caller too, since its sections and directories, and the bytes behind
// a resource read from it, are reached through it.
std::vector<PeResource> resourcesOf(const std::vector<unsigned char>& bytes, PeImage* image) {
    std::vector<PeResource> resources;
    std::string error;
    EXPECT_EQ(0, readPeImage(bytes.data(), bytes.size(), image, &error)) << error;
    EXPECT_EQ(0, readPeResources(*image, &resources, &error)) << error;
    return resources;
}

// The error of an image that reads but whose resources are refused; fails the test
// when the image itself is refused or its resources are read.
std::string resourceError(const std::vector<unsigned char>& bytes) {
    PeImage image;
    std::vector<PeResource> back;
    std::string error;
    // Kept apart from the resource check so that a damaged header cannot pass for a damaged tree:
    // a test that expects a tree error must get past this point.
    if (readPeImage(bytes.data(), bytes.size(), &image, &error) != 0) {
        ADD_FAILURE() << "the image is refused: " << error;
        return error;
    }
    EXPECT_EQ(1, readPeResources(image, &back, &error));
    return error;
}

// The bytes travel in the resource itself, so the three number fields before them stay 0. The
// language can be set so that the icon test can tell a carried-over language from the default.
PeResource resource(ResourceKey type, ResourceKey name, std::vector<unsigned char> data, uint16_t language = 0x409) {
    return PeResource{type, name, language, 0, 0, 0, std::move(data)};
}

TEST(PeResources, PayloadReadsBackAndWhatFollowsMovesIntact) {
    // Made with the old signature, which the first rewrite has to drop.
    SmallPe pe = makeSmallPe(1);
    // A debug directory in .text whose data lies in the file's tail.
    writeLe32(&pe.bytes[OPT + 96 + 8 * 6], 0x1000), writeLe32(&pe.bytes[OPT + 96 + 8 * 6 + 4], 28);
    // Offsets within a debug entry: 12 is the type, 16 the size of the data and 24 its position in
    // the file. .text starts at file offset 0x200, so the entry does too.
    writeLe32(&pe.bytes[0x200 + 12], 2), writeLe32(&pe.bytes[0x200 + 16], 8);
    writeLe32(&pe.bytes[0x200 + 24], pe.symbolsAt + 4);
    // Each round rewrites the output of the one before, so .rsrc first grows, then shrinks, then
    // grows past 64 KB. Sizes or offsets left over from an earlier layout would show up here.
    for (size_t payloadSize : {size_t(5000), size_t(300), size_t(70000)}) {
        SCOPED_TRACE(payloadSize);
        std::vector<PeResource> resources;
        std::vector<unsigned char> payload = pattern(payloadSize, 3);
        putSetupPayload(&resources, payload);
        resources.push_back(resource(resourceKey(24), resourceKey(1), pattern(77, 9)));
        std::vector<unsigned char> out = rewritten(pe.bytes, resources);

        PeImage image;
        std::vector<PeResource> back = resourcesOf(out, &image);
        // Fatal, since the lookup further down indexes this list.
        ASSERT_EQ(2u, back.size());
        size_t at;
        uint32_t size;
        std::string error;
        ASSERT_EQ(0, findSetupPayload(out.data(), out.size(), &at, &size, &error)) << error;
        EXPECT_EQ(payload, std::vector<unsigned char>(out.begin() + at, out.begin() + at + size));
        EXPECT_EQ(0x409, back[findResource(back, resourceKey("OSP"), resourceKey(101))].language);

        // .reloc moved to the next aligned place in memory and in the file, its bytes with it.
        const PeSection& rsrc = image.sections[1];
        const PeSection& reloc = image.sections[2];
        EXPECT_EQ(0x2000u, rsrc.virtualAddress);
        // The next section starts on the next free page. A .rsrc of 0x1400 bytes, for example,
        // ends at 0x3400 and puts .reloc at 0x4000.
        EXPECT_EQ(alignUp(0x2000 + rsrc.virtualSize, 0x1000), reloc.virtualAddress);
        EXPECT_EQ(0u, reloc.rawOffset % 0x200);
        // In the file the step is 0x200 and .rsrc starts at 0x400, so the same 0x1400 bytes would
        // put .reloc at 0x1800.
        EXPECT_EQ(0x400 + alignUp(rsrc.virtualSize, 0x200), reloc.rawOffset);
        EXPECT_EQ(0, memcmp(&out[reloc.rawOffset], &pe.bytes[pe.relocAt], SMALL_PE_RELOC_SIZE));
        // Directory 5 is the base relocation table. It has to follow .reloc, or a loader would
        // read relocations from the old address.
        EXPECT_EQ(reloc.virtualAddress, peDirectoryAddress(image, 5));
        EXPECT_EQ(rsrc.virtualSize, peDirectorySize(image, PE_DIRECTORY_RESOURCES));
        // .reloc is the last section and fills one page, so the image ends 0x1000 after its start.
        EXPECT_EQ(reloc.virtualAddress + 0x1000, readLe32(&out[OPT + 56]));  // size of image
        // The sum of the raw sizes of .rsrc and .reloc, the latter being the constant 0x200. .text
        // counts as code and is left out.
        EXPECT_EQ(0x200 + alignUp(rsrc.virtualSize, 0x200), readLe32(&out[OPT + 8]));  // initialized data

        // The symbol table still follows; the old signature is gone with its directory entry.
        uint32_t symbols = readLe32(&out[0x44 + 8]);
        // No gap is allowed here: the symbols start where the last section's raw data ends.
        EXPECT_EQ(reloc.rawOffset + reloc.rawSize, symbols);
        // The file must end with the symbols, which also proves that the bytes of the old
        // signature were not copied behind them.
        ASSERT_EQ(symbols + SMALL_PE_SYMBOLS_SIZE, out.size());
        EXPECT_EQ(0, memcmp(&out[symbols], &pe.bytes[pe.symbolsAt], SMALL_PE_SYMBOLS_SIZE));
        // .text lies before the resources and does not move, so the entry is still at 0x200 and
        // just the offset stored in it has changed.
        EXPECT_EQ(symbols + 4, readLe32(&out[0x200 + 24]));  // the debug data's file offset followed
        EXPECT_EQ(0u, peDirectorySize(image, PE_DIRECTORY_CERTIFICATES));
        // peChecksum skips the field it is given, so it can be run over the finished file with the
        // checksum already in place.
        EXPECT_EQ(peChecksum(out.data(), out.size(), OPT + 64), readLe32(&out[OPT + 64]));
        pe.bytes = out;  // the next size rewrites this output: growing and shrinking
        // The comparisons of the next round read the old bytes at these offsets; left at their
        // first values they would point into the wrong part of the new file.
        pe.relocAt = reloc.rawOffset;
        pe.symbolsAt = symbols;
    }
}

TEST(PeResources, DebugEntriesAfterTheResourcesFollowThemAsTheyGrowAndShrink) {
    SmallPe pe = makeSmallPe(0);
    // A debug directory at the start of .reloc whose entry names the symbol table's bytes.
    writeLe32(&pe.bytes[OPT + 96 + 8 * 6], 0x3000), writeLe32(&pe.bytes[OPT + 96 + 8 * 6 + 4], 28);
    // Here the entry itself sits in a section that moves. The writer has to find it at its new
    // place and also correct the file offset inside it.
    writeLe32(&pe.bytes[pe.relocAt + 24], pe.symbolsAt);
    for (size_t payloadSize : {size_t(70000), size_t(300)}) {
        SCOPED_TRACE(payloadSize);
        std::vector<PeResource> resources;
        putSetupPayload(&resources, pattern(payloadSize, 5));
        std::vector<unsigned char> out = rewritten(pe.bytes, resources);
        PeImage image;
        resourcesOf(out, &image);
        const PeSection& reloc = image.sections[2];
        uint32_t symbols = readLe32(&out[0x44 + 8]);
        // Directory 6 is the debug directory; it started at the beginning of .reloc and must still
        // do so.
        EXPECT_EQ(reloc.virtualAddress, peDirectoryAddress(image, 6));
        EXPECT_EQ(symbols, readLe32(&out[reloc.rawOffset + 24]));
        pe.bytes = out;
        pe.relocAt = reloc.rawOffset;
    }
}

TEST(PeResources, ChecksumIsTheOnesComplementSumPlusLength) {
    // Words 0x0001 and 0xFFFF fold to 0x0001; the checksum field (bytes 4-7) is skipped.
    const unsigned char bytes[] = {0x01, 0x00, 0xFF, 0xFF, 0x12, 0x34, 0x56, 0x78, 0x05};
    // The ninth byte has no partner and counts as the word 0x0005. The folded sum is 1 + 5 = 6,
    // and adding the length of 9 gives 15.
    EXPECT_EQ(0x0001u + 0x0005u + sizeof bytes, peChecksum(bytes, sizeof bytes, 4));
}

TEST(PeResources, RefusesImagesItCannotRewrite) {
    struct Case { const char* what; std::vector<unsigned char> bytes; const char* error; };
    SmallPe good = makeSmallPe(0);
    // 0x100 bytes end inside the headers: the optional header starts at 0x58 and runs to 0x138.
    std::vector<unsigned char> noResources = good.bytes, movedSignature = makeSmallPe(1).bytes,
                               pe64 = good.bytes, shortHeaders(good.bytes.begin(), good.bytes.begin() + 0x100);
    // Directory 2 names the resources; with address and size both 0 the image claims to have none.
    writeLe32(&noResources[OPT + 96 + 16], 0), writeLe32(&noResources[OPT + 96 + 20], 0);
    writeLe32(&movedSignature[OPT + 96 + 32], 0x500);  // inside .rsrc, not at the end
    std::vector<unsigned char> signatureOverSections = makeSmallPe(1).bytes;  // ends the file, starts in .reloc
    writeLe32(&signatureOverSections[OPT + 96 + 32], 0x700);
    // The size is chosen so that the table ends exactly at the end of the file. What is left to
    // refuse is its start inside a section.
    writeLe32(&signatureOverSections[OPT + 96 + 36], (uint32_t)signatureOverSections.size() - 0x700);
    // 0x20B is the optional header's mark for PE32+. The rest keeps its 32-bit layout, so the
    // refusal has to come from the mark.
    writeLe16(&pe64[OPT], 0x20B);
    const Case cases[] = {
        {"not MZ", std::vector<unsigned char>(100, 'x'), "no MZ header"},
        {"PE32+", pe64, "not a 32-bit PE image"},
        {"cut headers", shortHeaders, "reach outside the file"},
        {"code after the resources", makeSmallPe(0, ".text2", 0x60000020).bytes, "section .text2 after .rsrc cannot move"},
        {"no resources", noResources, "no resource section"},
        {"signature in the middle", movedSignature, "signature is not at the end"},
        {"signature over the sections", signatureOverSections, "signature is not at the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PeImage image;
        std::string error;
        std::vector<unsigned char> out;
        std::vector<PeResource> resources;
        putSetupPayload(&resources, pattern(100, 1));
        // Some images are refused on reading and others on rewriting. The || stops at the first
        // refusal, so error holds the message of the step that failed and an unread image never
        // reaches the writer.
        int refused = readPeImage(c.bytes.data(), c.bytes.size(), &image, &error) ||
                      rewriteResources(image, resources, image.fileAlignment, &out, &error);
        EXPECT_TRUE(refused) << error;
        EXPECT_NE(std::string::npos, error.find(c.error)) << error;
    }
}

TEST(PeResources, BrokenTreesAreRefused) {
    std::vector<PeResource> resources;
    putSetupPayload(&resources, pattern(64, 5));
    std::vector<unsigned char> good = rewritten(makeSmallPe(0).bytes, resources);
    const size_t root = 0x400;
    // Three directories of one entry each (24 bytes apiece), then the type's name "OSP".
    struct Case { const char* what; size_t at; uint32_t value; int width; };
    // A directory has a 16-byte header with its entry counts at 12 and 14, then 8-byte entries of
    // name and target. The top bit marks a name string or a subdirectory and the rest is an offset
    // from the root: 0x8000FFF0 points to 0xFFF0, far past this small section, while 0x00000020
    // without the bit means data.
    const Case cases[] = {
        {"entry count past the section", root + 12, 0xFFFF, 2},
        {"type directory outside", root + 16 + 4, 0x8000FFF0, 4},
        {"name outside", root + 16, 0x8000FFF0, 4},
        {"name longer than the section", root + 72, 0xFFFF, 2},
        {"data where a directory belongs", root + 16 + 4, 0x00000020, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> bad = good;
        // The width matters: a 4-byte write at root + 12 would also overwrite the count of
        // numbered entries at root + 14.
        if (c.width == 2) writeLe16(&bad[c.at], c.value);
        else writeLe32(&bad[c.at], c.value);
        std::string error = resourceError(bad);
        EXPECT_NE(std::string::npos, error.find("the resource tree is broken")) << error;
    }
    // Every type entry sharing one directory whose names all share one empty directory:
    // sixteen million entries to walk from 64 KB, refused rather than walked.
    {
        // 70000 bytes of payload make the section longer than the 64 KB overwritten below, so the
        // offsets used stay inside it and the refusal cannot come from a bounds check.
        std::vector<PeResource> big;
        putSetupPayload(&big, pattern(70000, 5));
        std::vector<unsigned char> shared = rewritten(makeSmallPe(0).bytes, big);
        unsigned char* tree = &shared[root];
        memset(tree, 0, 0x10000);
        // Offset 14 counts the entries named by number. 4000 in the root times 4000 in the shared
        // directory makes the sixteen million.
        writeLe16(tree + 14, 4000);
        writeLe16(tree + 0x8000 + 14, 4000);
        // The root's entries end at 16 + 32000 = 32016, below 0x8000, and the shared directory's
        // end at 0xFD10, below 0xFF00. The directory at 0xFF00 therefore keeps its zeros and is
        // empty.
        for (int i = 0; i < 4000; i++) {
            writeLe32(tree + 16 + 8 * i, i + 1), writeLe32(tree + 20 + 8 * i, 0x80008000);
            writeLe32(tree + 0x8010 + 8 * i, i + 1), writeLe32(tree + 0x8014 + 8 * i, 0x8000FF00);
        }
        std::string error = resourceError(shared);
        EXPECT_NE(std::string::npos, error.find("too many directory entries")) << error;
    }
    // The leaf's data address pointing past the image.
    PeImage image;
    std::vector<PeResource> back = resourcesOf(good, &image);
    std::vector<unsigned char> bad = good;
    // Searches the tree for the data entry by its address followed by the size 64. The address is
    // the file offset moved from 0x400 to 0x2000, so data at 0x460 is listed as 0x2060. Requiring
    // both values keeps other words from being changed by chance.
    for (size_t at = root; at + 16 <= root + 0x200; at += 4)
        if (readLe32(&bad[at]) == back[0].dataAt - 0x400 + 0x2000 && readLe32(&bad[at + 4]) == 64)
            writeLe32(&bad[at], 0x7FFFFF00);
    // This also guards the search above: had it matched nothing, the resources would be read
    // without complaint and the helper would fail the test.
    std::string error = resourceError(bad);
    EXPECT_NE(std::string::npos, error.find("data lies outside the file")) << error;
}

// An .ico file of the given images (width, bytes of image data).
std::vector<unsigned char> iconFile(const std::vector<std::pair<int, int>>& images) {
    // A 6-byte header and one 16-byte entry for each image; the image data is appended behind them
    // in the loop.
    std::vector<unsigned char> ico(6 + 16 * images.size());
    writeLe16(&ico[2], 1);
    writeLe16(&ico[4], (uint32_t)images.size());
    for (size_t i = 0; i < images.size(); i++) {
        // Good only until the insert below, which may move the buffer; all fields of the entry are
        // written before that.
        unsigned char* e = &ico[6 + 16 * i];
        e[0] = e[1] = (unsigned char)images[i].first;
        writeLe16(e + 4, 1);
        writeLe16(e + 6, 32);
        writeLe32(e + 8, images[i].second);
        // The current end of the file is where this image is about to go. For images of 300 and
        // 120 bytes the directory takes 38 bytes, so the offsets are 38 and 338.
        writeLe32(e + 12, (uint32_t)ico.size());
        std::vector<unsigned char> data = pattern(images[i].second, (unsigned)i + 40);
        ico.insert(ico.end(), data.begin(), data.end());
    }
    return ico;
}

// A group entry is 14 bytes, not 16: it ends in a 2-byte icon number where an icon file has a
// 4-byte offset. Other entry fields stay 0, and an empty list gives a bare header with count 0.
std::vector<unsigned char> groupOf(const std::vector<uint16_t>& ids) {
    std::vector<unsigned char> g(6 + 14 * ids.size());
    writeLe16(&g[2], 1);
    writeLe16(&g[4], (uint32_t)ids.size());
    for (size_t i = 0; i < ids.size(); i++) writeLe16(&g[6 + 14 * i + 12], ids[i]);
    return g;
}

TEST(PeResources, IconFileReplacesTheFirstGroupAndOnlyItsOwnImages) {
    // Group 2102 uses icons 1 and 2; group 3000 shares icon 2 and has icon 7.
    std::vector<PeResource> resources = {
        resource(resourceKey(RESOURCE_TYPE_ICON), resourceKey(1), pattern(40, 1)),
        resource(resourceKey(RESOURCE_TYPE_ICON), resourceKey(2), pattern(40, 2)),
        resource(resourceKey(RESOURCE_TYPE_ICON), resourceKey(7), pattern(40, 7)),
        resource(resourceKey(RESOURCE_TYPE_GROUP_ICON), resourceKey(2102), groupOf({1, 2}), 0x407),
        resource(resourceKey(RESOURCE_TYPE_GROUP_ICON), resourceKey(3000), groupOf({2, 7})),
    };
    // Written and read back first, so the replacement works on resources found in an image, as it
    // would with a real program.
    std::vector<unsigned char> program = rewritten(makeSmallPe(0).bytes, resources);
    PeImage image;
    std::vector<PeResource> read = resourcesOf(program, &image);
    std::vector<unsigned char> ico = iconFile({{48, 300}, {16, 120}});
    std::string error;
    ASSERT_EQ(0, replaceIconGroup(image, &read, ico.data(), ico.size(), &error)) << error;
    // read still belongs to program, so it has to be written over that image. The next line then
    // points image at the new file, and the lookups below depend on that.
    std::vector<unsigned char> out = rewritten(program, read);
    std::vector<PeResource> back = resourcesOf(out, &image);

    auto has = [&](uint32_t type, uint32_t id) {
        return findResource(back, resourceKey(type), resourceKey(id)) >= 0;
    };
    EXPECT_FALSE(has(RESOURCE_TYPE_ICON, 1));  // only the replaced group used it
    EXPECT_TRUE(has(RESOURCE_TYPE_ICON, 2));   // the other group still does
    EXPECT_TRUE(has(RESOURCE_TYPE_ICON, 7));
    const PeResource& group = back[findResource(back, resourceKey(RESOURCE_TYPE_GROUP_ICON), resourceKey(2102))];
    EXPECT_EQ(0x407, group.language);
    // A header of 6 bytes and two entries of 14, which makes 34. The loop below reads that far.
    ASSERT_EQ(6u + 2 * 14, group.dataSize);
    const unsigned char* g = resourceBytes(image, group);
    EXPECT_EQ(2, readLe16(g + 4));
    for (int i = 0; i < 2; i++) {
        const unsigned char* entry = g + 6 + 14 * i;
        // The first 12 bytes of an entry are laid out alike in both formats; they differ in the
        // last field, checked next.
        EXPECT_EQ(0, memcmp(entry, &ico[6 + 16 * i], 12));  // size, colours, planes, bits, bytes
        uint32_t id = readLe16(entry + 12);
        // Icon 1 is gone and icons 2 and 7 remain, so the new images become 8 and 9.
        EXPECT_EQ(8u + i, id);  // numbered after the highest icon left
        const PeResource& icon = back[findResource(back, resourceKey(RESOURCE_TYPE_ICON), resourceKey(id))];
        // New icons take the language of the group they belong to, not the default.
        EXPECT_EQ(0x407, icon.language);
        ASSERT_EQ(readLe32(&ico[6 + 16 * i + 8]), icon.dataSize);
        EXPECT_EQ(0, memcmp(resourceBytes(image, icon), &ico[readLe32(&ico[6 + 16 * i + 12])], icon.dataSize));
    }
}

TEST(PeResources, BrokenIconFilesAreRefused) {
    // A group without images is enough as a target, so a refusal below must come from the icon
    // file.
    std::vector<PeResource> resources = {
        resource(resourceKey(RESOURCE_TYPE_GROUP_ICON), resourceKey(1), groupOf({}))};
    std::vector<unsigned char> good = iconFile({{32, 100}});
    // Ten bytes hold the header and just 4 of the 16 bytes of the one entry it announces.
    std::vector<unsigned char> cursor = good, empty = good, outside = good, cut(good.begin(), good.begin() + 10);
    writeLe16(&cursor[2], 2);
    writeLe16(&empty[4], 0);
    // The file has 6 + 16 + 100 = 122 bytes. An image of 100 bytes at offset 72 would end at 172.
    writeLe32(&outside[6 + 12], (uint32_t)good.size() - 50);
    struct Case { const char* what; const std::vector<unsigned char>& ico; const char* error; };
    const Case cases[] = {
        {"a cursor file", cursor, "not an icon file"},
        {"no images", empty, "no images"},
        {"cut directory", cut, "broken directory"},
        {"image past the end", outside, "lies outside it"},
    };
    // No file is read into it: the group's bytes are carried by the resource itself.
    PeImage image{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so changes made before a refusal cannot affect the next one.
        std::vector<PeResource> list = resources;
        std::string error;
        EXPECT_EQ(1, replaceIconGroup(image, &list, c.ico.data(), c.ico.size(), &error));
        EXPECT_NE(std::string::npos, error.find(c.error)) << error;
    }
    // The reverse case: the icon file is good, but there is no group to replace.
    std::vector<PeResource> none;
    std::string error;
    EXPECT_EQ(1, replaceIconGroup(image, &none, good.data(), good.size(), &error));
    EXPECT_NE(std::string::npos, error.find("no icon group")) << error;
}

}  // namespace
