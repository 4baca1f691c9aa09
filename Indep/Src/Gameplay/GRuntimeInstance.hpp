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

// A reference to a runtime object by the key of its collection, as attributes
// and messages carry it.
class GCollectionKey {
public:
    uint32_t mCollectionKey = 0; // 0: no object

    constexpr GCollectionKey() = default;
    constexpr explicit GCollectionKey(uint32_t key) : mCollectionKey(key) {}
    explicit GCollectionKey(const GRuntimeInstance *instance)
        : mCollectionKey(instance ? instance->GetCollectionKey() : 0) {}

    constexpr uint32_t GetCollectionKey() const { return mCollectionKey; }
    constexpr bool operator==(const GCollectionKey &) const = default;

    // The object the gameplay manager holds under the key; null when none.
    operator GRuntimeInstance *() const;
};
static_assert(sizeof(GCollectionKey) == 4);
