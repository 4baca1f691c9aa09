/*
 * Appends each call to a fixed array while tracing is on; once 2048 entries are held, further
 * notes are dropped until FrameTraceClear resets the count.
 */
#include "Render/FrameTrace.hpp"

namespace {
constexpr int kMaxEntries = 2048;
FrameTraceEntry sEntries[kMaxEntries];
int sCount = 0;
} // namespace

bool gFrameTraceOn = false;

void FrameTraceNote(const char *name, int view, int arg) {
    if (!gFrameTraceOn || sCount >= kMaxEntries)
        return;
    sEntries[sCount++] = {name, view, arg};
}
void FrameTraceClear() {
    sCount = 0;
}
int FrameTraceCount() {
    return sCount;
}
const FrameTraceEntry *FrameTraceEntries() {
    return sEntries;
}
