// Contents inflated ahead of the copy: what is handed over, in what order it is made,
// what a fault or a stop leaves behind, and the budget through all of it.
#include <gtest/gtest.h>
#include <string.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>
#include "payload/ahead_store.h"
#include "payload/archive_check.h"
#include "payload/lzma_encoder.h"
#include "payload/payload_format.h"
#include "payload/payload_reader.h"
#include "tests/payload/sample_archive.h"

namespace {

typedef std::vector<unsigned char> Bytes;

const uint32_t BUDGET = 200000;
const uint32_t FIRST_STAGE = 10, LAST_STAGE = 11;

// Words that differ for every seed, so that one entry's content cannot pass for
// another's.
PackEntry textFile(uint32_t stage, uint32_t size, uint32_t seed, int mayDeflate = 1) {
    return fileEntry(stage, "file" + std::to_string(seed), wordText(size, seed), mayDeflate);
}

// Stage 11 entries come first in the archive and stage 10 ones after, so that the
// copy's order (stage, then index) differs from the archive's.
std::vector<PackEntry> aheadEntries() {
    std::vector<PackEntry> entries = {textFile(9, 20000, 1), textFile(11, 40000, 2), textFile(11, 0, 3),
                                      textFile(12, 30000, 4)};
    for (uint32_t k = 0; k < 24; k++) entries.push_back(textFile(10, 3000 + (k * 37 % 11) * 9000, 10 + k));
    entries.insert(entries.begin() + 8, textFile(10, 25000, 40, 0));     // stored
    entries.insert(entries.begin() + 12, textFile(10, BUDGET + 1, 41));  // never fits
    entries.push_back(textFile(11, 60000, 42));
    return entries;
}

struct AheadTest : ::testing::Test {
    std::vector<PackEntry> entries = aheadEntries();
    Bytes bytes = archiveBuiltOnce<aheadEntries>();
    PayloadArchive archive;
    AheadStore store;
    std::vector<int32_t> order;  // the copy's entries
    std::vector<std::thread> helpers;

    void SetUp() override {
        ASSERT_EQ(0, openArchive(&archive, bytes.data(), (uint32_t)bytes.size()));
        for (uint32_t stage = FIRST_STAGE; stage <= LAST_STAGE; stage++)
            for (int32_t i = 0; i < (int32_t)entries.size(); i++)
                if (entries[i].stage == stage) order.push_back(i);
        ASSERT_EQ(0, openAheadStore(&store, archive, FIRST_STAGE, LAST_STAGE, BUDGET));
        ASSERT_EQ(order.size(), store.places);
    }
    void TearDown() override {
        endHelpers();
        closeAheadStore(&store);
        closeArchive(&archive);
    }
    void startHelpers(unsigned count) {
        for (unsigned i = 0; i < count; i++) helpers.emplace_back(inflateAhead, &store);
    }
    void endHelpers() {
        stopAhead(&store);
        for (std::thread& t : helpers) t.join();
        helpers.clear();
    }
    bool fits(int32_t index) { return entries[index].content.size() <= BUDGET; }
    // Takes index as the copy does; a content handed over must be the entry's.
    bool take(int32_t index) {
        unsigned char* content = takeAheadContent(&store, index);
        if (content) {
            const Bytes& expected = entries[index].content;
            EXPECT_TRUE(expected.empty() || memcmp(content, expected.data(), expected.size()) == 0) << index;
            EXPECT_GE(BUDGET - store.budgetLeft.load(), expected.size()) << "a held content is not counted";
        }
        giveBackContent(&store, index, content);
        return content != nullptr;
    }
    // 1 when the helpers can have every place from first to index's ready at once.
    bool reachable(uint32_t first, int32_t index) {
        uint64_t sum = 0;
        for (uint32_t p = first; p <= store.placeOf[index]; p++)
            if (fits(order[p])) sum += entries[order[p]].content.size();
        return fits(index) && sum <= BUDGET;
    }
    // Waits until index is ready, as a copy slower than its helpers finds it.
    bool awaitReady(int32_t index) {
        uint32_t place = store.placeOf[index];
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (store.states[place].load() != 2 /* READY */) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
};

// A copy slower than its helpers gets every entry that fits the budget from them,
// though all of them together need several times the budget: the helpers go on as
// the copy gives contents back, and the budget's account never goes past its size.
TEST_F(AheadTest, ASlowCopyIsHandedEveryEntryThatFits) {
    uint64_t total = 0;
    for (int32_t i : order) total += entries[i].content.size();
    ASSERT_GT(total, 3u * BUDGET);
    std::atomic<bool> watching(true);
    std::atomic<uint32_t> highest(0);
    std::thread watch([&] {
        while (watching) highest = std::max(highest.load(), store.budgetLeft.load());
    });
    for (unsigned helperCount : {1u, 3u}) {
        SCOPED_TRACE(testing::Message() << helperCount << " helpers");
        closeAheadStore(&store);
        ASSERT_EQ(0, openAheadStore(&store, archive, FIRST_STAGE, LAST_STAGE, BUDGET));
        startHelpers(helperCount);
        bool reached = true;
        for (int32_t index : order) {
            if (!fits(index)) {
                EXPECT_FALSE(take(index)) << index;
                continue;
            }
            reached = awaitReady(index);
            if (!reached) {
                ADD_FAILURE() << "the helpers did not reach " << index;
                break;
            }
            EXPECT_TRUE(take(index)) << index;
        }
        if (reached) {
            for (std::thread& t : helpers) t.join();  // they end with the order
            helpers.clear();
            EXPECT_EQ(BUDGET, store.budgetLeft.load());
        }
        endHelpers();
    }
    watching = false;
    watch.join();
    EXPECT_LE(highest.load(), BUDGET) << "more given back than was reserved";
}

// However the copy goes through the entries, and however fast, what it is handed is
// the entry's content, an entry it went past is not handed over any more, and once
// all is given back the whole budget is free.
TEST_F(AheadTest, ContentsAreRightInAnyOrderOfTaking) {
    std::vector<int32_t> everyOther, reversed(order.rbegin(), order.rend()), shuffled(order);
    for (size_t k = 0; k < order.size(); k += 2) everyOther.push_back(order[k]);
    std::shuffle(shuffled.begin(), shuffled.end(), std::default_random_engine(7));
    struct Case { const char* name; const std::vector<int32_t>* takes; };
    const Case cases[] = {{"in order", &order}, {"every other", &everyOther}, {"reversed", &reversed},
                          {"shuffled", &shuffled}};
    for (const Case& c : cases) {
        for (bool paced : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (paced ? ", paced" : ", at once"));
            closeAheadStore(&store);
            ASSERT_EQ(0, openAheadStore(&store, archive, FIRST_STAGE, LAST_STAGE, BUDGET));
            startHelpers(3);
            uint32_t furthest = 0;
            for (int32_t index : *c.takes) {
                uint32_t place = store.placeOf[index];
                bool ready = paced && place >= furthest && reachable(furthest, index);
                if (ready) {
                    ASSERT_TRUE(awaitReady(index)) << index;
                }
                bool handed = take(index);
                if (ready) {
                    EXPECT_TRUE(handed) << "ready but not handed over: " << index;
                }
                if (place < furthest) {
                    EXPECT_FALSE(handed) << "handed over after the copy went past: " << index;
                }
                furthest = std::max(furthest, place + 1);
            }
            endHelpers();
            releaseHeldContents(&store);
            EXPECT_EQ(BUDGET, store.budgetLeft.load());
        }
    }
}

// An entry whose content does not match its CRC, or does not inflate, is never
// handed over by the helpers: the copy produces it itself and meets the fault there.
TEST_F(AheadTest, AFaultyEntryIsNeverHandedOver) {
    const int32_t deflated = 7, stored = 8;
    PayloadEntryHeader d, s;
    ASSERT_EQ(1, entryRecord(archive, deflated, &d));
    ASSERT_EQ(1, entryRecord(archive, stored, &s));
    ASSERT_EQ(PAYLOAD_FLAG_DEFLATED, d.flags);
    ASSERT_EQ(PAYLOAD_FLAG_STORED, s.flags);
    struct Case { const char* name; int32_t faulty; uint32_t at; unsigned char flip; };
    const Case cases[] = {
        {"content CRC", deflated, archive.recordOffsets[deflated] + ENTRY_AT_CONTENT_CRC, 0x01},
        {"deflated data", deflated, d.headerOffset + d.headerLength + d.storedSize / 2, 0x5a},
        {"first block type", deflated, d.headerOffset + d.headerLength, 0x06},
        {"stored data", stored, s.headerOffset + s.headerLength + s.storedSize - 1, 0x20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t faulty = c.faulty;
        bytes[c.at] ^= c.flip;
        closeAheadStore(&store);
        ASSERT_EQ(0, openAheadStore(&store, archive, FIRST_STAGE, LAST_STAGE, 64u << 20));
        inflateAhead(&store);  // everything fits: it returns when the order is done
        for (int32_t index : order) EXPECT_EQ(index != faulty, take(index)) << index;
        EXPECT_EQ(64u << 20, store.budgetLeft.load());
        bytes[c.at] ^= c.flip;
    }
}

// Stopping the helpers, wherever the copy is, ends them (also those waiting for
// budget) and leaves nothing held once the store lets go.
TEST_F(AheadTest, StoppingMidWayReleasesEverything) {
    for (size_t taken : {(size_t)0, (size_t)3, order.size() / 2}) {
        SCOPED_TRACE(testing::Message() << taken << " taken");
        closeAheadStore(&store);
        ASSERT_EQ(0, openAheadStore(&store, archive, FIRST_STAGE, LAST_STAGE, BUDGET));
        startHelpers(3);
        for (size_t k = 0; k < taken; k++) take(order[k]);
        size_t next = taken;
        while (!fits(order[next])) next++;
        ASSERT_TRUE(awaitReady(order[next]));
        endHelpers();
        EXPECT_LT(store.budgetLeft.load(), BUDGET);
        releaseHeldContents(&store);
        EXPECT_EQ(BUDGET, store.budgetLeft.load());
        for (int32_t index : order) EXPECT_FALSE(take(index)) << index;
    }
}

// A content a thread is still making when the copy reaches it is waited for and
// handed over, not made a second time by the copy.
TEST_F(AheadTest, TheCopyWaitsForAContentBeingMade) {
    int32_t index = order[0];
    ASSERT_LT(store.placeOf[index], store.checkPlaces);
    unsigned char* room = keepRoomFor(&store, index);
    ASSERT_NE(nullptr, room);
    std::atomic<bool> returned(false);
    unsigned char* handed = nullptr;
    std::thread copy([&] {
        handed = takeAheadContent(&store, index);
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned.load()) << "the copy did not wait for the content being made";
    const Bytes& content = entries[index].content;
    memcpy(room, content.data(), content.size());
    settleKept(&store, index, room, 1);
    copy.join();
    ASSERT_NE(nullptr, handed);
    EXPECT_EQ(0, memcmp(handed, content.data(), content.size()));
    giveBackContent(&store, index, handed);
    EXPECT_EQ(BUDGET, store.budgetLeft.load());
}

// LZMA entries decoded in pieces need a window each, as large as the content up to
// the dictionary: the store keeps a room for the largest one, once for each stream
// decoded at once, beside the budget, and the threads decoding take their windows
// from it.
const uint32_t LZMA_SIZES[] = {30000, 90000, 50000};
const uint32_t LARGEST_WINDOW = 120000;  // an entry outside the copy stages: the check decodes it too

std::vector<PackEntry> lzmaEntries() {
    std::vector<PackEntry> entries = {textEntry(2, "?CopyFirst", "10"), textEntry(2, "?CopyLast", "10"),
                                      textFile(1, LARGEST_WINDOW, 50)};
    for (uint32_t k = 0; k < 3; k++) entries.push_back(textFile(10, LZMA_SIZES[k], 51 + k));
    entries.push_back(textFile(10, 20000, 60, 0));  // stored: no window
    return entries;
}

std::vector<unsigned char> lzmaArchive() {
    std::vector<unsigned char> archive;
    std::string error;
    const PackOptions lzma = {2, PACK_LZMA, &lzmaStreaming, 0, 0};
    EXPECT_EQ(0, buildArchive(lzmaEntries(), &archive, &error, nullptr, lzma)) << error;
    return archive;
}

struct LzmaWindowTest : ::testing::Test {
    std::vector<unsigned char> bytes = lzmaArchive();
    PayloadArchive archive;
    AheadStore store = {};

    void SetUp() override {
        ASSERT_EQ(0, openArchive(&archive, bytes.data(), (uint32_t)bytes.size()));
        PayloadEntryHeader e;
        ASSERT_EQ(1, entryRecord(archive, 3, &e));
        ASSERT_EQ(PAYLOAD_FLAG_LZMA, e.flags);
    }
    void TearDown() override {
        closeAheadStore(&store);
        closeArchive(&archive);
    }
};

TEST_F(LzmaWindowTest, TheRoomHoldsTheLargestWindowForEachStream) {
    struct Case { const char* name; unsigned streams; uint32_t room; };
    const Case cases[] = {
        {"one stream", 1, LARGEST_WINDOW},
        {"three at once", 3, 3 * LARGEST_WINDOW},
        {"no more than the most", 100, AHEAD_WINDOW_ROOM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closeAheadStore(&store);
        ASSERT_EQ(0, openAheadStore(&store, archive, 10, 10, 400000, c.streams));
        EXPECT_EQ(c.room, store.windowRoom);
        EXPECT_EQ(c.room, store.windowLeft.load());
        EXPECT_EQ(400000u, store.budgetLeft.load()) << "the windows' room is not the contents'";
    }
}

TEST_F(LzmaWindowTest, AWindowWaitsWhileTheRoomIsTaken) {
    ASSERT_EQ(0, openAheadStore(&store, archive, 10, 10, 400000));
    EXPECT_EQ(0u, startWindow(&store, 0)) << "a property needs no window";
    EXPECT_EQ(0u, startWindow(&store, 6)) << "a stored file needs no window";
    uint32_t first = startWindow(&store, 2);
    EXPECT_EQ(LARGEST_WINDOW, first);
    std::atomic<uint32_t> second(0);
    std::thread other([&] { second = startWindow(&store, 4); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(0u, second.load()) << "a second window was given while the room was taken";
    endWindow(&store, first);
    other.join();
    EXPECT_EQ(LZMA_SIZES[1], second.load());
    EXPECT_EQ(LARGEST_WINDOW - LZMA_SIZES[1], store.windowLeft.load());
    endWindow(&store, second);
    EXPECT_EQ(LARGEST_WINDOW, store.windowLeft.load());
}

// The check decodes in pieces what it does not keep: each such stream takes its
// window while it is decoded, and all of them are back when the check ends.
TEST_F(LzmaWindowTest, TheCheckTakesAWindowForWhatItDoesNotKeep) {
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        closeAheadStore(&store);
        ASSERT_EQ(0, openAheadStore(&store, archive, 10, 10, 0));  // nothing kept: every stream in pieces
        struct Seen { AheadStore* store; std::atomic<uint32_t> lowest; } seen = {&store, {LARGEST_WINDOW}};
        ProgressSink sink = {[](void* context, uint32_t, uint32_t) {
                                 Seen* s = (Seen*)context;
                                 uint32_t left = s->store->windowLeft.load();
                                 if (left < s->lowest) s->lowest = left;
                             },
                             &seen};
        ArchiveCheck check;
        EXPECT_EQ(1, checkArchiveKeeping(archive, &sink, &check, &store, threads));
        EXPECT_LT(seen.lowest.load(), LARGEST_WINDOW) << "no window was counted while the check decoded";
        EXPECT_EQ(LARGEST_WINDOW, store.windowLeft.load());
    }
}

}  // namespace
