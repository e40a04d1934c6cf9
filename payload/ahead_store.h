// Contents of the copy stages' entries, inflated (or read, when stored) before the copy
// reaches them and held within a memory budget: first by the archive check, then by a
// few helper threads running ahead of the copy in its order. The copy takes what is
// ready, waits for what a helper is making and produces the rest itself.
//
// A stream decoded in pieces rather than into a held room (an LZMA entry no thread
// holds whole) needs a window of its own, as large as its dictionary or its content.
// Beside the budget the store keeps a room for those windows: the largest one the
// archive's streams need, once for each stream that may be decoded at once, within
// AHEAD_WINDOW_ROOM (one window at the least), and every thread decoding such a stream
// takes its window's size from that room before it starts.
//
// An LZMA content is costly to decode, and the check's decoding is lost for what it
// cannot hold. A store opened leaving LZMA to the copy therefore marks the copy stages'
// LZMA entries (and solid blocks) that nothing but the copy reads: the check proves
// their bytes through the archive CRC alone, decoding only what it keeps, and whoever
// produces such a content later proves its own CRC before anyone uses it.
//
// Each entry of the copy's order has a place whose state moves only forward:
// EMPTY -> CLAIMED (a thread inflates it) -> READY (its CRC matched) -> PASSED, and
// any state may jump to PASSED. Every step is one atomic operation on that state,
// so a content belongs to exactly one thread at any time: the one that claimed it
// until it is READY, then whoever moves it from READY to PASSED.
#pragma once
#include <stdint.h>
#include <atomic>
#include "payload/payload_reader.h"

// Most the window room takes, unless one window needs more: the packer's largest
// dictionary.
enum { AHEAD_WINDOW_ROOM = 8 << 20 };

struct AheadStore {
    const PayloadArchive* archive;
    uint32_t budget;                // bytes the held contents may take together
    uint32_t windowRoom;            // bytes the windows of streams decoded in pieces may take together
    uint32_t places;                // entries of the copy stages
    int32_t* indexAt;               // entry index of each place, in the copy's order
    uint32_t* placeOf;              // place of each entry index; places for none
    uint32_t* sizeAt;               // unpackedSize of each place
    std::atomic<uint32_t>* states;  // of each place
    unsigned char** contents;       // of each READY place
    unsigned char* leftToCopy;      // of each entry index: 1 when its CRC is proved by the copy only
    int leaving;                    // LEAVE_*
    uint32_t checkPlaces;           // the check keeps deflated places below this: the start that fits
    std::atomic<uint32_t> budgetLeft;  // of budget
    std::atomic<uint32_t> windowLeft;  // of windowRoom
    std::atomic<uint32_t> nextPlace;  // where the helpers claim next
    std::atomic<uint32_t> copyPlace;  // first place the copy has not passed
    std::atomic<uint32_t> stopping;   // 1: helpers end after their current entry
};

// Ready to hold the entries of stages first to last (taken in the order of
// stage, then index, as the copy writes them) within budget bytes, with room for the
// windows of streams streams decoded in pieces at once, leaving LZMA to the copy (above)
// as leaving says. 0 on success, 1 when memory fails (the store then holds nothing but
// can still be closed).
enum {
    LEAVE_NO_LZMA,
    LEAVE_UNKEPT_LZMA,  // the check decodes what it keeps
    // The check keeps none of it: where the copy follows the check at once, the helpers
    // decode it beside the copy's writing instead of before it.
    LEAVE_ALL_LZMA,
};
int openAheadStore(AheadStore* store, const PayloadArchive& archive, uint32_t firstStage,
                   uint32_t lastStage, uint32_t budget, unsigned streams = 1, int leaving = LEAVE_NO_LZMA);
// 1 when the check leaves the CRC of index's content to the copy: a copy that does not
// take it whole from the store must prove it before the file is put in place.
int contentLeftToCopy(const AheadStore* store, int32_t index);
// For the check: room of unpackedSize bytes to keep index in, when it is deflated and
// among the first deflated places of the order that fit the budget; null otherwise. The room goes back
// with settleKept.
unsigned char* keepRoomFor(AheadStore* store, int32_t index);
// The check is done with the room of index: held when good is 1 (its CRC matched),
// else released.
void settleKept(AheadStore* store, int32_t index, unsigned char* room, int good);
// A helper: inflates places from the copy's position on, in order, as long as the
// budget allows, waiting for budget when it is spent, until the order is done or the
// store stops. Runs on any number of threads at once.
void inflateAhead(void* store);
// For the copy, at index: the held content (unpackedSize bytes, CRC checked), now the
// caller's until giveBackContent; null when it is not ready, and then no helper will
// hand it over later. A content a helper is producing is waited for: the helper began
// it earlier than the copy could. Places before index are passed, and what they held
// released.
unsigned char* takeAheadContent(AheadStore* store, int32_t index);
// Releases a content taken from the store, freeing its part of the budget.
void giveBackContent(AheadStore* store, int32_t index, unsigned char* content);
// Before index is decoded in pieces: the bytes of its window, taken from the window
// room, waiting while other windows use them; 0 when its stream needs none. Hand
// them back with endWindow.
uint32_t startWindow(AheadStore* store, int32_t index);
void endWindow(AheadStore* store, uint32_t bytes);
// bytes taken from the window room if they are free now: 1, else 0 (nothing taken).
int takeWindowNow(AheadStore* store, uint32_t bytes);
// Tells the helpers to end after the entry each is on.
void stopAhead(AheadStore* store);
// Passes every place and releases what was held: nothing is handed over any more.
void releaseHeldContents(AheadStore* store);
// Releases everything held; no helper may run any more. Closing twice is harmless.
void closeAheadStore(AheadStore* store);
