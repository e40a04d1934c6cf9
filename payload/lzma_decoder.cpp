// LZMA: a range coder over adaptive bit probabilities, coding literals and matches
// against the bytes already produced, with the state machine, length coders and
// distance slots of the published format.
#include "payload/lzma_decoder.h"
#include <stdlib.h>
#include <string.h>

namespace {

typedef uint16_t Prob;

enum {
    PROB_BITS = 11,
    PROB_INIT = 1 << (PROB_BITS - 1),
    MOVE_BITS = 5,
    TOP = 1u << 24,
    STATES = 12,
    POS_STATES_MOST = 1 << 4,
    LEN_STATES = 4,
    END_SLOT_MODEL = 14,
    FULL_DISTANCES = 1 << (END_SLOT_MODEL >> 1),
    ALIGN_BITS = 4,
    MATCH_MIN = 2,
    DICTIONARY_LEAST = 1 << 12,  // smaller dictionaries are taken as this
    LITERAL_BITS_MOST = 4,       // lc + lp, as liblzma makes them
};

// A length coder: two choices, then 3, 3 or 8 bits.
struct LengthProbs {
    Prob choice, choice2;
    Prob low[POS_STATES_MOST][1 << 3];
    Prob mid[POS_STATES_MOST][1 << 3];
    Prob high[1 << 8];
};

// Every probability but the literals', which follow it.
struct Model {
    Prob isMatch[STATES][POS_STATES_MOST];
    Prob isRep[STATES], isRepG0[STATES], isRepG1[STATES], isRepG2[STATES];
    Prob isRep0Long[STATES][POS_STATES_MOST];
    Prob slot[LEN_STATES][1 << 6];
    Prob special[1 + FULL_DISTANCES - END_SLOT_MODEL];
    Prob align[1 << ALIGN_BITS];
    LengthProbs matchLength, repLength;
    Prob literal[1];  // 0x300 << (lc + lp) of them
};

struct Decoder {
    const LzmaJob* job;
    const unsigned char* next;
    const unsigned char* end;
    uint32_t range, code;
    int failed;  // input ran out
    // Output: window[0, size) holds the last bytes, at is where the next one goes and
    // handed is where the bytes not yet handed to the job start.
    unsigned char* window;
    uint32_t size, at, handed;
    uint32_t produced, full;  // bytes out in all; bytes the window holds (up to size)
    int refused;              // the job's piece said stop
};

unsigned char inputByte(Decoder* d) {
    if (d->next == d->end) {
        uint32_t length = 0;
        if (d->failed || !d->job->more || d->job->more(d->job->context, &d->next, &length) || !length) {
            d->failed = 1;
            return 0;
        }
        d->end = d->next + length;
    }
    return *d->next++;
}

inline void normalize(Decoder* d) {
    if (d->range < TOP) {
        d->range <<= 8;
        d->code = (d->code << 8) | inputByte(d);
    }
}

inline unsigned bit(Decoder* d, Prob* p) {
    normalize(d);
    uint32_t bound = (d->range >> PROB_BITS) * *p;
    if (d->code < bound) {
        d->range = bound;
        *p = (Prob)(*p + (((1u << PROB_BITS) - *p) >> MOVE_BITS));
        return 0;
    }
    d->range -= bound;
    d->code -= bound;
    *p = (Prob)(*p - (*p >> MOVE_BITS));
    return 1;
}

// count bits of equal chance, highest first.
uint32_t directBits(Decoder* d, unsigned count) {
    uint32_t value = 0;
    while (count--) {
        normalize(d);
        d->range >>= 1;
        uint32_t one = d->code >= d->range;
        if (one) d->code -= d->range;
        value = (value << 1) | one;
    }
    return value;
}

// A bit tree of count levels, highest bit first: the value without its leading 1.
uint32_t tree(Decoder* d, Prob* probs, unsigned count) {
    uint32_t m = 1;
    for (unsigned i = 0; i < count; i++) m = (m << 1) | bit(d, probs + m);
    return m - (1u << count);
}

// The same tree read lowest bit first.
uint32_t reverseTree(Decoder* d, Prob* probs, unsigned count) {
    uint32_t m = 1, value = 0;
    for (unsigned i = 0; i < count; i++) {
        unsigned b = bit(d, probs + m);
        m = (m << 1) | b;
        value |= b << i;
    }
    return value;
}

uint32_t length(Decoder* d, LengthProbs* l, uint32_t posState) {
    if (!bit(d, &l->choice)) return tree(d, l->low[posState], 3);
    if (!bit(d, &l->choice2)) return 8 + tree(d, l->mid[posState], 3);
    return 16 + tree(d, l->high, 8);
}

// The distance less one of a match whose length less MATCH_MIN is len.
uint32_t distance(Decoder* d, Model* m, uint32_t len) {
    uint32_t slot = tree(d, m->slot[len < LEN_STATES ? len : LEN_STATES - 1], 6);
    if (slot < 4) return slot;
    unsigned direct = (slot >> 1) - 1;
    uint32_t dist = (2 | (slot & 1)) << direct;
    if (slot < END_SLOT_MODEL) return dist + reverseTree(d, m->special + dist - slot, direct);
    dist += directBits(d, direct - ALIGN_BITS) << ALIGN_BITS;
    return dist + reverseTree(d, m->align, ALIGN_BITS);
}

// Hands the bytes since the last hand-over to the job.
void handOver(Decoder* d) {
    if (d->at > d->handed && d->job->piece && !d->refused &&
        d->job->piece(d->job->context, d->window + d->handed, d->at - d->handed))
        d->refused = 1;
    d->handed = d->at;
}

inline void put(Decoder* d, unsigned char byte) {
    d->window[d->at++] = byte;
    d->produced++;
    if (d->full < d->size) d->full++;
    if (d->at == d->size) {
        handOver(d);
        d->at = d->handed = 0;
    }
}

inline unsigned char back(const Decoder* d, uint32_t dist) {
    uint32_t from = d->at > dist ? d->at - dist - 1 : d->at + d->size - dist - 1;
    return d->window[from];
}

Prob* literalProbs(Decoder* d, Model* m, unsigned lc, unsigned lp) {
    uint32_t previous = d->full ? back(d, 0) : 0;
    uint32_t context = ((d->produced & ((1u << lp) - 1)) << lc) + (previous >> (8 - lc));
    return m->literal + 0x300 * context;
}

unsigned char literal(Decoder* d, Prob* probs, int afterMatch, uint32_t rep0) {
    uint32_t symbol = 1;
    if (afterMatch) {
        // Coded against the byte at rep0 until the first bit that differs.
        uint32_t match = back(d, rep0);
        while (symbol < 0x100) {
            uint32_t matchBit = (match >> 7) & 1;
            match <<= 1;
            uint32_t b = bit(d, probs + ((1 + matchBit) << 8) + symbol);
            symbol = (symbol << 1) | b;
            if (b != matchBit) break;
        }
    }
    while (symbol < 0x100) symbol = (symbol << 1) | bit(d, probs + symbol);
    return (unsigned char)symbol;
}

// A stream under way: the range coder and window, the model, and the state of the
// symbol loop between two calls.
struct Stream {
    Decoder d;
    Model* m;
    unsigned lc, lp, pb;
    uint32_t dictionary, unpackedSize;
    uint32_t rep0, rep1, rep2, rep3;
    unsigned state;
    uint32_t pending;  // bytes of the last match still to copy
    int bad;           // a fault: every later call fails
};

// Runs the stream on until limit bytes are out: 1 when it got there without a fault.
// A match may run past limit; the rest of it comes first on the next call.
int run(Stream* s, uint32_t limit) {
    Decoder* d = &s->d;
    Model* m = s->m;
    uint32_t rep0 = s->rep0, rep1 = s->rep1, rep2 = s->rep2, rep3 = s->rep3;
    unsigned state = s->state;
    uint32_t pbMask = (1u << s->pb) - 1;
    uint32_t len = s->pending;
    int good = 1;
    for (;;) {
        while (len && d->produced < limit) {
            put(d, back(d, rep0));
            len--;
        }
        if (d->produced >= limit) break;
        if (d->failed || d->refused) {
            good = 0;
            break;
        }
        uint32_t posState = d->produced & pbMask;
        if (!bit(d, &m->isMatch[state][posState])) {
            put(d, literal(d, literalProbs(d, m, s->lc, s->lp), state >= 7, rep0));
            state = state < 4 ? 0 : state < 10 ? state - 3 : state - 6;
            continue;
        }
        if (bit(d, &m->isRep[state])) {
            if (!d->full) {
                good = 0;
                break;
            }
            if (!bit(d, &m->isRepG0[state])) {
                if (!bit(d, &m->isRep0Long[state][posState])) {
                    state = state < 7 ? 9 : 11;
                    put(d, back(d, rep0));
                    continue;
                }
            } else {
                uint32_t dist;
                if (!bit(d, &m->isRepG1[state])) {
                    dist = rep1;
                } else {
                    if (!bit(d, &m->isRepG2[state])) {
                        dist = rep2;
                    } else {
                        dist = rep3;
                        rep3 = rep2;
                    }
                    rep2 = rep1;
                }
                rep1 = rep0;
                rep0 = dist;
            }
            len = length(d, &m->repLength, posState);
            state = state < 7 ? 8 : 11;
        } else {
            rep3 = rep2;
            rep2 = rep1;
            rep1 = rep0;
            len = length(d, &m->matchLength, posState);
            state = state < 7 ? 7 : 10;
            rep0 = distance(d, m, len);
            // The end marker (a distance of all ones) has no place in a stream of known size.
            if (rep0 >= d->full || rep0 >= s->dictionary) {
                good = 0;
                break;
            }
        }
        len += MATCH_MIN;
        if (len > s->unpackedSize - d->produced) {
            good = 0;
            break;
        }
    }
    s->rep0 = rep0, s->rep1 = rep1, s->rep2 = rep2, s->rep3 = rep3;
    s->state = state;
    s->pending = len;
    return good && !d->failed && !d->refused;
}

}  // namespace

static int headerFields(const unsigned char* header, unsigned* lc, unsigned* lp, unsigned* pb,
                        uint32_t* dictionary) {
    unsigned props = header[0];
    if (props >= 9 * 5 * 5) return 0;
    *lc = props % 9;
    *lp = props / 9 % 5;
    *pb = props / 45;
    // More literal bits than liblzma makes would only ask for a larger table of
    // probabilities (up to 6 MB, beside any budget): such a stream is not one of ours.
    if (*lc + *lp > LITERAL_BITS_MOST) return 0;
    *dictionary = (uint32_t)header[1] | (uint32_t)header[2] << 8 | (uint32_t)header[3] << 16 |
                  (uint32_t)header[4] << 24;
    if (*dictionary < DICTIONARY_LEAST) *dictionary = DICTIONARY_LEAST;
    return 1;
}

uint32_t lzmaWindowSize(const unsigned char* header, uint32_t unpackedSize) {
    unsigned lc, lp, pb;
    uint32_t dictionary;
    if (!headerFields(header, &lc, &lp, &pb, &dictionary)) return 0;
    uint32_t size = dictionary < unpackedSize ? dictionary : unpackedSize;
    return size ? size : 1;
}

struct LzmaStream : Stream {};

LzmaStream* openLzmaStream(const LzmaJob& job, uint32_t unpackedSize) {
    LzmaStream* s = (LzmaStream*)calloc(1, sizeof(LzmaStream));
    if (!s) return nullptr;
    Decoder& d = s->d;
    d.job = &job;
    s->unpackedSize = unpackedSize;
    unsigned char header[LZMA_HEADER_SIZE];
    for (int i = 0; i < LZMA_HEADER_SIZE; i++) header[i] = inputByte(&d);
    int good = !d.failed && headerFields(header, &s->lc, &s->lp, &s->pb, &s->dictionary);
    // The range coder starts with a zero byte and four bytes of code.
    good = good && inputByte(&d) == 0;
    for (int i = 0; i < 4; i++) d.code = (d.code << 8) | inputByte(&d);
    d.range = 0xFFFFFFFF;
    good = good && !d.failed && d.code != d.range;
    size_t literals = (size_t)0x300 << (s->lc + s->lp);
    if (good) s->m = (Model*)malloc(sizeof(Model) + (literals - 1) * sizeof(Prob));
    if (s->m) {
        Prob* p = (Prob*)s->m;
        for (size_t i = 0, n = sizeof(Model) / sizeof(Prob) - 1 + literals; i < n; i++) p[i] = PROB_INIT;
        d.size = job.whole ? (unpackedSize ? unpackedSize : 1) : lzmaWindowSize(header, unpackedSize);
        d.window = job.whole ? job.whole : (unsigned char*)malloc(d.size);
    }
    if (!d.window) {
        closeLzmaStream(s);
        return nullptr;
    }
    return s;
}

int lzmaDecodeUntil(LzmaStream* s, uint32_t produced) {
    if (produced > s->unpackedSize) s->bad = 1;
    if (!s->bad && !run(s, produced)) s->bad = 1;
    // With a room of the whole content, it is handed over once, at the end.
    if (!s->bad && (!s->d.job->whole || produced == s->unpackedSize)) handOver(&s->d);
    return !s->bad && !s->d.refused;
}

int lzmaFinish(LzmaStream* s) {
    Decoder* d = &s->d;
    if (s->bad || d->produced != s->unpackedSize || s->pending) return 0;
    normalize(d);
    // Input left over means the stream is not what its sizes say.
    uint32_t length = 0;
    const LzmaJob& job = *d->job;
    return !d->failed && !d->refused && d->code == 0 && d->next == d->end &&
           (!job.more || job.more(job.context, &d->next, &length) || !length);
}

void closeLzmaStream(LzmaStream* s) {
    if (!s) return;
    if (!s->d.job->whole) free(s->d.window);
    free(s->m);
    free(s);
}

int decodeLzma(const LzmaJob& job, uint32_t unpackedSize) {
    LzmaStream* s = openLzmaStream(job, unpackedSize);
    int good = s && lzmaDecodeUntil(s, unpackedSize) && lzmaFinish(s);
    closeLzmaStream(s);
    return good;
}
