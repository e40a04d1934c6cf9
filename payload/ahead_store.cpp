#include "payload/ahead_store.h"
#include <stdlib.h>
#include <new>
#include "common/worker_threads.h"
#include "payload/entry_content.h"
#include "payload/lzma_decoder.h"
#include "payload/lzma_pieces.h"
#include "payload/payload_format.h"
#include "payload/solid_read.h"

namespace {

enum : uint32_t { EMPTY, CLAIMED, READY, PASSED };
const uint32_t NO_PLACE = 0xFFFFFFFFu;
const unsigned QUICK_LOOKS = 1000;

int reserve(std::atomic<uint32_t>* left, uint32_t bytes) {
    uint32_t now = left->load();
    while (now >= bytes)
        if (left->compare_exchange_weak(now, now - bytes)) return 1;
    return 0;
}

uint32_t placeOfIndex(const AheadStore* s, int32_t index) {
    if (!s->placeOf || index < 0 || (uint32_t)index >= s->archive->entryCount) return NO_PLACE;
    return s->placeOf[index];
}

// Claims an EMPTY place whose budget the caller has reserved: the room to inflate it
// into, or null, the reservation given back, when the place is taken or memory out.
unsigned char* claimReserved(AheadStore* s, uint32_t place) {
    uint32_t size = s->sizeAt[place];
    uint32_t expected = EMPTY;
    if (s->states[place].compare_exchange_strong(expected, CLAIMED)) {
        unsigned char* room = (unsigned char*)malloc(size ? size : 1);
        if (room) return room;
        s->states[place] = PASSED;  // the copy inflates it itself
    }
    s->budgetLeft += size;
    return nullptr;
}

// Ends a claim: a good content becomes READY unless the copy passed the place
// meanwhile; anything else is released.
void settle(AheadStore* s, uint32_t place, unsigned char* room, int good) {
    uint32_t expected = CLAIMED;
    if (good) {
        s->contents[place] = room;
        if (s->states[place].compare_exchange_strong(expected, READY)) return;
    } else {
        s->states[place].compare_exchange_strong(expected, PASSED);
    }
    free(room);
    s->budgetLeft += s->sizeAt[place];
}

// Passes a place; its content when it was READY, which the caller then owns.
unsigned char* pass(AheadStore* s, uint32_t place) {
    return s->states[place].exchange(PASSED) == READY ? s->contents[place] : nullptr;
}

void inflateInto(AheadStore* s, uint32_t place, unsigned char* room) {
    PayloadEntryHeader e;
    uint32_t crc = 0;
    int good = entryRecord(*s->archive, s->indexAt[place], &e);
    if (good) {
        ContentOutput out = {room, nullptr, 0, nullptr, nullptr, nullptr};
        good = produceContent(*s->archive, e, out, &crc) && crc == e.contentCrc;
    }
    settle(s, place, room, good);
}

// The window index's stream needs when it is decoded in pieces: 0 for anything but
// an LZMA entry of its own data or the head of a solid block (whose stream is the
// block's). The header is read only when the content is larger than least, since a
// window is never larger than its content.
uint32_t windowOf(const PayloadArchive& a, int32_t index, uint32_t least) {
    PayloadEntryHeader e;
    SolidPlace block;
    if (!entryRecord(a, index, &e)) return 0;
    uint32_t size = e.unpackedSize;
    if (solidPlace(a, index, &block)) {
        if (block.head != index) return 0;
        size = solidBlockSize(a, block);
    } else if (((e.flags & ~PAYLOAD_FLAG_X86) != PAYLOAD_FLAG_LZMA && !isPiecedLzma(e)) || sharesData(e) || !sizesPossible(e)) {
        return 0;
    }
    if (size <= least) return 0;
    unsigned char room[LZMA_HEADER_SIZE];
    const unsigned char* header = archiveBytes(a, e.dataOffset, LZMA_HEADER_SIZE, room);
    return header ? lzmaWindowSize(header, size) : 0;
}

// Marks the LZMA contents of stages first to last, and the solid blocks there, as left
// to the copy, unless an entry outside those stages names the same data: that one is
// read by others, who rely on the check.
void markLeftToCopy(AheadStore* s, uint32_t first, uint32_t last) {
    const PayloadArchive& a = *s->archive;
    for (uint32_t i = 0; i < a.entryCount; i++) {
        PayloadEntryHeader e;
        SolidPlace block;
        if (!entryRecord(a, (int32_t)i, &e) || e.stage < first || e.stage > last) continue;
        bool lzma = ((e.flags & ~PAYLOAD_FLAG_X86) == PAYLOAD_FLAG_LZMA || isPiecedLzma(e)) && !sharesData(e) && sizesPossible(e);
        s->leftToCopy[i] = lzma || solidPlace(a, (int32_t)i, &block);
    }
    for (uint32_t i = 0; i < a.entryCount; i++) {
        PayloadEntryHeader e;
        if (entryRecord(a, (int32_t)i, &e) && sharesData(e) && (e.stage < first || e.stage > last))
            s->leftToCopy[e.sharedWith] = 0;
    }
}

bool keptByNoCheck(const AheadStore* s, int32_t index) {
    return s->leaving == LEAVE_ALL_LZMA && s->leftToCopy[index];
}

}  // namespace

int contentLeftToCopy(const AheadStore* s, int32_t index) {
    return s->leftToCopy && index >= 0 && (uint32_t)index < s->archive->entryCount && s->leftToCopy[index];
}

int openAheadStore(AheadStore* s, const PayloadArchive& a, uint32_t firstStage, uint32_t lastStage,
                   uint32_t budget, unsigned streams, int leaving) {
    s->archive = &a;
    // Any entry the check decodes may need its window, whatever its stage.
    uint32_t window = 0;
    for (uint32_t i = 0; i < a.entryCount; i++) {
        uint32_t w = windowOf(a, (int32_t)i, window);
        if (w > window) window = w;
    }
    const uint32_t most = AHEAD_WINDOW_ROOM;
    uint64_t room = (uint64_t)window * (streams ? streams : 1);
    s->windowRoom = room < most ? (uint32_t)room : window > most ? window : most;
    s->budget = budget;
    s->places = s->checkPlaces = 0;
    s->budgetLeft = budget;
    s->windowLeft = s->windowRoom;
    s->nextPlace = s->copyPlace = 0;
    s->stopping = 0;
    uint32_t n = a.entryCount ? a.entryCount : 1;
    s->indexAt = (int32_t*)malloc(n * sizeof(int32_t));
    s->placeOf = (uint32_t*)malloc(n * sizeof(uint32_t));
    s->sizeAt = (uint32_t*)malloc(n * sizeof(uint32_t));
    s->states = (std::atomic<uint32_t>*)malloc(n * sizeof(std::atomic<uint32_t>));
    s->contents = (unsigned char**)malloc(n * sizeof(unsigned char*));
    s->leaving = leaving;
    s->leftToCopy = leaving ? (unsigned char*)calloc(n, 1) : nullptr;
    if (!s->indexAt || !s->placeOf || !s->sizeAt || !s->states || !s->contents || (leaving && !s->leftToCopy)) {
        closeAheadStore(s);
        return 1;
    }
    if (leaving) markLeftToCopy(s, firstStage, lastStage);
    for (uint32_t i = 0; i < a.entryCount; i++) s->placeOf[i] = NO_PLACE;
    // byStage lists the indexes by stage, then index: the copy's order.
    uint32_t held = 0;
    bool fitting = true;
    for (uint32_t k = 0; k < a.entryCount; k++) {
        PayloadEntryHeader e;
        int32_t index = (int32_t)a.byStage[k];
        if (!entryRecord(a, index, &e) || e.stage < firstStage || e.stage > lastStage || !sizesPossible(e))
            continue;
        uint32_t place = s->places++;
        s->indexAt[place] = index;
        s->placeOf[index] = place;
        s->sizeAt[place] = e.unpackedSize;
        new (&s->states[place]) std::atomic<uint32_t>(EMPTY);
        s->contents[place] = nullptr;
        // The check keeps only what it inflates: reading a stored entry again costs the
        // copy less than inflating one, which matters where no helper runs. An entry
        // beyond the whole budget is never held, so it does not end the start either.
        if (e.flags == PAYLOAD_FLAG_STORED || sharesData(e) || e.unpackedSize > budget || keptByNoCheck(s, index))
            continue;
        fitting = fitting && e.unpackedSize <= budget - held;
        if (!fitting) continue;
        held += e.unpackedSize;
        s->checkPlaces = place + 1;
    }
    return 0;
}

unsigned char* keepRoomFor(AheadStore* s, int32_t index) {
    uint32_t place = placeOfIndex(s, index);
    PayloadEntryHeader e;
    if (place >= s->checkPlaces || !entryRecord(*s->archive, index, &e) || e.flags == PAYLOAD_FLAG_STORED ||
        keptByNoCheck(s, index) || !reserve(&s->budgetLeft, s->sizeAt[place]))
        return nullptr;
    return claimReserved(s, place);
}

void settleKept(AheadStore* s, int32_t index, unsigned char* room, int good) {
    uint32_t place = placeOfIndex(s, index);
    if (place != NO_PLACE && room) settle(s, place, room, good);
}

void inflateAhead(void* context) {
    AheadStore* s = (AheadStore*)context;
    while (!s->stopping) {
        uint32_t place = s->nextPlace.load();
        uint32_t copy = s->copyPlace.load();
        if (place < copy) {
            s->nextPlace.compare_exchange_strong(place, copy);
            continue;
        }
        if (place >= s->places) return;
        // A place that is taken, or that could never be held, is left to whoever has it.
        if (s->states[place] != EMPTY || s->sizeAt[place] > s->budget) {
            s->nextPlace.compare_exchange_strong(place, place + 1);
            continue;
        }
        // The cursor moves only past a place whose budget is reserved: when the budget
        // is short, every helper waits for the copy to give some back rather than skip
        // to a smaller entry further on.
        uint32_t size = s->sizeAt[place];
        if (!reserve(&s->budgetLeft, size)) {
            pauseBriefly();
            continue;
        }
        // (A failed exchange sets place to the cursor's value.)
        if (!s->nextPlace.compare_exchange_strong(place, place + 1)) {
            s->budgetLeft += size;
            continue;
        }
        unsigned char* room = claimReserved(s, place);
        if (room) inflateInto(s, place, room);
    }
}

unsigned char* takeAheadContent(AheadStore* s, int32_t index) {
    uint32_t place = placeOfIndex(s, index);
    if (place == NO_PLACE) return nullptr;
    uint32_t copy = s->copyPlace.load();
    while (copy < place + 1 && !s->copyPlace.compare_exchange_weak(copy, place + 1)) {
    }
    // Places the copy went past without taking them (files it kept) are not needed.
    for (uint32_t p = copy; p < place; p++) giveBackContent(s, s->indexAt[p], pass(s, p));
    // A small entry is a matter of microseconds: looked at again at once a few times
    // before the pauses.
    for (unsigned looks = 0; s->states[place].load() == CLAIMED; looks++)
        if (looks >= QUICK_LOOKS) pauseBriefly();
    return pass(s, place);
}

void giveBackContent(AheadStore* s, int32_t index, unsigned char* content) {
    uint32_t place = placeOfIndex(s, index);
    if (!content || place == NO_PLACE) return;
    free(content);
    s->budgetLeft += s->sizeAt[place];
}

uint32_t startWindow(AheadStore* s, int32_t index) {
    uint32_t bytes = windowOf(*s->archive, index, 0);
    // (A stream whose window the store did not plan for is not held back.)
    if (!bytes || bytes > s->windowRoom) return 0;
    while (!reserve(&s->windowLeft, bytes)) pauseBriefly();
    return bytes;
}

void endWindow(AheadStore* s, uint32_t bytes) { s->windowLeft += bytes; }

int takeWindowNow(AheadStore* s, uint32_t bytes) { return reserve(&s->windowLeft, bytes); }

void stopAhead(AheadStore* s) { s->stopping = 1; }

void releaseHeldContents(AheadStore* s) {
    for (uint32_t p = 0; s->states && p < s->places; p++) giveBackContent(s, s->indexAt[p], pass(s, p));
}

void closeAheadStore(AheadStore* s) {
    releaseHeldContents(s);
    free(s->indexAt);
    free(s->placeOf);
    free(s->sizeAt);
    free(s->states);
    free(s->contents);
    free(s->leftToCopy);
    s->leftToCopy = nullptr;
    s->indexAt = nullptr;
    s->placeOf = s->sizeAt = nullptr;
    s->states = nullptr;
    s->contents = nullptr;
    s->places = s->checkPlaces = 0;
    s->windowRoom = 0;
}
