// The library's small arithmetic: random numbers, sines, series, primes and
// the doubly linked list.

#include "snd/source/library/cmn/sndi.hpp"

namespace {

// Six words of generator state, shared by SNDI_randomseed and iSNDrandom. They start as zeros, so
// seeding comes first for a seeded sequence. No lock is taken here.
uint32_t sndrand[6];

constexpr float kTwoPi = 6.28318530717958647692f;

} // namespace

// The sums wrap at 32 bits. Equal seeds give equal sequences, and seed 0 loads the table's own
// values.
void SNDI_randomseed(uint32_t seed) {
    for (int k = 0; k < 6; ++k)
        sndrand[k] = SNDIrandseedorig[k] + seed;
}

// Runs an add-with-carry chain from s[4] up to s[0], so each word mixes in the new value of the
// one below it. s[5] is a plain counter that is bumped on the way.
uint32_t iSNDrandom() {
    uint32_t *s = sndrand;
    const uint32_t a = s[5] + s[4];
    uint32_t carry = (a < s[5] || a < s[4]) ? 1u : 0u;
    s[4] = a;
    uint32_t old = s[3];
    s[3] = a + s[3] + carry;
    // An unsigned sum that comes out below its old value has wrapped, which supplies the carry for
    // the next word.
    carry = s[3] < old;
    old = s[2];
    s[2] = s[3] + s[2] + carry;
    carry = s[2] < old;
    s[5] += 1;
    old = s[1];
    s[1] = s[2] + s[1] + carry;
    carry = s[1] < old;
    s[0] = s[1] + s[0] + carry;
    if (s[5] == 0)
        for (int k = 4; k >= 0 && ++s[k] == 0; --k) {
        }
    return s[0];
}

// Scales a 15-bit draw to -r..r-1. With r = 100, a draw of 0 gives -100 and 32767 gives 16383 *
// 100 >> 14 = 99. The cap on r keeps the product within 2^30.
int randrange(int r) {
    if (r < 0)
        r = 0;
    if (r > 65536)
        r = 65536;
    return ((static_cast<int>(iSNDrandom() & 0x7FFF) - 16384) * r) >> 14;
}

// A full turn is 1024 steps and the table holds one quarter, both ends included, hence index 256.
// Angle 300 is quarter 1, step 44, so it reads entry 212.
int iSNDsin(int angle) {
    const int q = (angle >> 8) & 3;
    const int i = angle & 255;
    switch (q) {
    case 0:
        return sndsintbl[i];
    case 1:
        return sndsintbl[256 - i];
    case 2:
        return -sndsintbl[i];
    default:
        return -sndsintbl[256 - i];
    }
}

float SNDI_sin(float x) {
    while (x > kTwoPi)
        x -= kTwoPi;
    const float x2 = x * x;
    float term = x;
    float sum = x;
    for (int n = 1; n <= 6; ++n) {
        // Builds each Taylor term from the one before: -x²/(2·3), then -x²/(4·5), up to x^13.
        term = term * -x2 / static_cast<float>((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

float SNDI_cos(float x) {
    while (x > kTwoPi)
        x -= kTwoPi;
    const float x2 = x * x;
    float term = 1.0f;
    float sum = 1.0f;
    for (int n = 1; n <= 6; ++n) {
        term = term * -x2 / static_cast<float>((2 * n - 1) * (2 * n));
        sum += term;
    }
    return sum;
}

// Binomial series for the square root of 1 + x up to x^7, meant for x between -1 and 1. For x =
// 0.21 the sum runs 1.105, 1.09949, 1.10007 towards 1.1.
float SNDI_rootof1plusx(float x) {
    static const float ratios[6] = {-0.25f, -0.5f, -0.625f, -0.7f, -0.75f, -11.0f / 14.0f};
    float term = x * 0.5f;
    float sum = 1.0f + term;
    for (float r : ratios) {
        term = term * x * r;
        sum += term;
    }
    return sum;
}

// Counts up to the rounded-down root: 10 gives 3, and a negative n gives -1. The 64-bit product
// keeps the test valid near the top of int.
int SNDI_cheapsqrt(int n) {
    int k = 0;
    while (int64_t(k) * k <= n)
        ++k;
    return k - 1;
}

// Returns the first prime at or above a * b / 1000, and at least 3. For 48000 and 10 it starts at
// 480 and returns 487.
int SNDI_findprime(int a, int b) {
    int64_t n = int64_t(a) * b / 1000;
    if (n < 3)
        n = 3;
    for (;; ++n) {
        bool prime = true;
        const int64_t limit = SNDI_cheapsqrt(static_cast<int>(n)) + 1;
        for (int64_t d = 2; d <= limit && d < n; ++d)
            if (n % d == 0) {
                prime = false;
                break;
            }
        if (prime)
            return static_cast<int>(n);
    }
}

// b / 16 is truncated first: for 48000 and 100 it is 6, the search starts at 288, finds 293 and
// returns 4688.
int SNDI_findmult16(int a, int b) {
    return 16 * SNDI_findprime(a, b / 16);
}

void SNDLINKI_init(SNDLINKLIST *list) {
    list->phead = nullptr;
    list->ptail = nullptr;
    list->items = 0;
}

void SNDLINKI_push(SNDLINKLIST *list, SNDLINKNODE *node) {
    node->pprev = nullptr;
    node->pnext = list->phead;
    if (list->phead)
        list->phead->pprev = node;
    else
        list->ptail = node;
    list->phead = node;
    list->items += 1;
}

void SNDLINKI_pushtail(SNDLINKLIST *list, SNDLINKNODE *node) {
    node->pnext = nullptr;
    node->pprev = list->ptail;
    if (list->ptail)
        list->ptail->pnext = node;
    else
        list->phead = node;
    list->ptail = node;
    list->items += 1;
}

SNDLINKNODE *SNDLINKI_pop(SNDLINKLIST *list) {
    SNDLINKNODE *node = list->phead;
    if (node)
        SNDLINKI_remove(list, node);
    return node;
}

// The node must be on this list: a null neighbour is taken to mean that it is the head or the
// tail.
void SNDLINKI_remove(SNDLINKLIST *list, SNDLINKNODE *node) {
    if (node->pprev)
        node->pprev->pnext = node->pnext;
    else
        list->phead = node->pnext;
    if (node->pnext)
        node->pnext->pprev = node->pprev;
    else
        list->ptail = node->pprev;
    node->pnext = node->pprev = nullptr;
    list->items -= 1;
}
