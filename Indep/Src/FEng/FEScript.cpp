/*
 * Builds, copies and searches the key-frame scripts that animate an object's fields. A script owns
 * its track array, event array and name, so a copy gets its own arrays, though its tracks may
 * refer to the source's keys. The track count is set first, which yields default tracks for the
 * caller to fill. FindTrack then locates a track by its place in the object data.
 */
#include "FEng/FEScript.hpp"

#include "FEng/FEHash.hpp"
#include "Nokra/bMemory.hpp"

constinit ObjectPool<FEScript, 32> FEScript::NodePool;

FEEventList &FEEventList::operator=(const FEEventList &src) {
    if (this == &src)
        return *this;
    delete[] pEvent;
    pEvent = nullptr;
    Count = 0;
    if (src.Count > 0 && src.pEvent) {
        pEvent = new FEEvent[static_cast<uint32_t>(src.Count)];
        Count = src.Count;
        for (int i = 0; i < Count; ++i)
            pEvent[i] = src.pEvent[i];
    }
    return *this;
}

void FEEventList::SetCount(int n) {
    if (n <= 0) {
        delete[] pEvent;
        pEvent = nullptr;
        Count = 0;
        return;
    }
    // The new array is filled before the old one is freed: growing from 2 events to 5 carries
    // those 2 over.
    FEEvent *events = new FEEvent[static_cast<uint32_t>(n)];
    for (int i = 0; i < n && i < Count; ++i)
        events[i] = pEvent[i];
    delete[] pEvent;
    pEvent = events;
    Count = n;
}

FEScript::FEScript(const FEScript &src, bool bReference)
    : FEMinNode(), Length(src.Length), CurTime(src.CurTime), Flags(src.Flags), Events(src.Events),
      ID(src.ID) {
    pName = FEngStrDup(src.pName);
    CopyTracks(src, bReference);
}

FEScript &FEScript::operator=(const FEScript &src) {
    if (this == &src)
        return *this;
    SetName(src.pName);
    // SetName derives ID from the name, so the source's ID has to be stored after it to survive.
    ID = src.ID;
    Length = src.Length;
    CurTime = src.CurTime;
    Flags = src.Flags;
    CopyTracks(src, false);
    Events = src.Events;
    return *this;
}

FEScript::~FEScript() {
    delete[] pTracks;
    bFree(pName);
}

void FEScript::CopyTracks(const FEScript &src, bool bReference) {
    SetTrackCount(static_cast<int>(src.TrackCount));
    for (uint32_t i = 0; i < TrackCount; ++i) {
        if (bReference)
            pTracks[i].ReferenceFrom(src.pTracks[i]);
        else
            pTracks[i] = src.pTracks[i];
    }
}

void FEScript::Init() {
    delete[] pTracks;
    pTracks = nullptr;
    bFree(pName);
    pName = nullptr;
    ID = 0;
    Length = 0;
    Flags = 0;
    pChainTo = nullptr;
    ChainToID = 0;
    TrackCount = 0;
}

void FEScript::SetName(const char *name) {
    bFree(pName);
    pName = FEngStrDup(name);
    ID = FEHashUpper(pName);
}

void FEScript::SetTrackCount(int n) {
    // Existing tracks are dropped, not carried over as SetCount does with events.
    delete[] pTracks;
    pTracks = nullptr;
    TrackCount = 0;
    if (n > 0) {
        pTracks = new FEKeyTrack[static_cast<uint32_t>(n)];
        TrackCount = static_cast<uint32_t>(n);
    }
}

FEKeyTrack *FEScript::FindTrack(FEKeyTrack_Indices index) const {
    if (index < 0 || index >= Num_BaseFETracks)
        return nullptr;
    // Both offsets count 32-bit words into the object data, the unit CreateObjectScript writes to
    // LongOffset.
    int offset = FETrackOffsets[index];
    for (uint32_t i = 0; i < TrackCount; ++i)
        if (pTracks[i].LongOffset == offset)
            return &pTracks[i];
    return nullptr;
}
