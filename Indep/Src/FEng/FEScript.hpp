#pragma once
// Key-frame scripts: one track per animated field of an object, the events
// the script sends at its times, and the script that follows it.

#include "FEng/FEKeyTrack.hpp"
#include "FEng/FEList.hpp"

#include <cstdint>

struct FEEvent : FEngAllocated {
    uint32_t EventID = 0;
    uint32_t Target = 0; // an object GUID or a special target
    uint32_t tTime = 0;
};

class FEEventList {
public:
    int32_t Count = 0;
    FEEvent *pEvent = nullptr;

    FEEventList() = default;
    FEEventList(const FEEventList &src) { *this = src; }
    FEEventList &operator=(const FEEventList &src);
    ~FEEventList() { delete[] pEvent; }

    // Keeps the first min(old, n) events and zero-fills the rest.
    void SetCount(int n);
    FEEvent *GetEvent(int i) const { return (i >= 0 && i < Count) ? &pEvent[i] : nullptr; }
};

class FEScript : public FEMinNode {
public:
    int32_t Length = 0;
    int32_t CurTime = 0;
    uint32_t Flags = 0; // low two bits: FEPlayActions
    // The script that follows this one, once resolved.
    FEScript *pChainTo = nullptr;
    // The identifier of that script, while reading and in files.
    uint32_t ChainToID = 0;
    uint32_t TrackCount = 0;
    FEKeyTrack *pTracks = nullptr;
    FEEventList Events;
    char *pName = nullptr;
    uint32_t ID = 0;

    static ObjectPool<FEScript, 32> NodePool;
    static void *operator new(std::size_t) { return NodePool.AllocSingle(); }
    static void operator delete(void *p) { NodePool.FreeSingle(p); }

    FEScript() = default;
    // With bReference, the tracks share the source's delta keys. The chain
    // is not copied.
    FEScript(const FEScript &src, bool bReference);
    FEScript &operator=(const FEScript &src);
    ~FEScript() override;

    void Init();
    void SetName(const char *name);
    void SetTrackCount(int n);
    FEKeyTrack *FindTrack(FEKeyTrack_Indices index) const;
    FEKeyTrack *GetTrack(uint32_t i) const { return i < TrackCount ? &pTracks[i] : nullptr; }
    int GetPlayAction() const { return static_cast<int>(Flags & 3); }
    FEScript *GetNext() const { return static_cast<FEScript *>(next); }

private:
    void CopyTracks(const FEScript &src, bool bReference);
};
