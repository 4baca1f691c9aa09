#pragma once
// Skid marks laid behind a moving contact. No marks are laid yet, so a maker
// has no skid to end.

class SkidMaker {
public:
    SkidMaker() = default;
    ~SkidMaker() { MakeNoSkid(); }
    SkidMaker(const SkidMaker &) = delete;
    SkidMaker &operator=(const SkidMaker &) = delete;

    // Ends the current skid, if one is under way.
    void MakeNoSkid() {}
};

// The skid sets' pool and textures, started and closed with the world. No
// marks are laid yet, so there is no pool to make.
class SkidSet {
public:
    static void InitSkids(int count) { (void)count; }
    static void CloseSkids() {}
};

// The spatial buckets of the skid marks, started and closed with the world;
// with no marks laid there is no clan to make or flush.
inline void InitClans() {}
inline void FlushClans() {}
inline void CloseClans() {
    FlushClans();
}
