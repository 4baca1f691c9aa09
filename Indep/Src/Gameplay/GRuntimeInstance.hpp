#pragma once
// The base of the gameplay runtime objects made from gameplay attribute
// collections; each knows its collection key.

#include <cstdint>

class GRuntimeInstance {
public:
    explicit GRuntimeInstance(uint32_t key) : mKey(key) {}
    virtual ~GRuntimeInstance() {}

    uint32_t GetCollectionKey() const { return mKey; }

private:
    uint32_t mKey;
};
