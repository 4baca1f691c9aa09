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
