#pragma once
// A record of the drawing modules the frame display calls, in order, for
// the modules that stand in for subsystems not built yet; read by tests
// and by --log-frame style debugging. Off unless switched on.

struct FrameTraceEntry {
    const char *Name;
    int View; // view id, -1 for none
    int Arg;
};

extern bool gFrameTraceOn;
void FrameTraceNote(const char *name, int view = -1, int arg = 0);
void FrameTraceClear();
int FrameTraceCount();
const FrameTraceEntry *FrameTraceEntries();
