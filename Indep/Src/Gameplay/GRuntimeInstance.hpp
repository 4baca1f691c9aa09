#pragma once
// The base of the gameplay runtime objects: each is an attribute instance on
// one collection of the class gameplay, linked into the ring of its kind,
// registered by collection key with the gameplay manager, and connected to
// the objects its attributes and children name.

#include <cstddef>
#include <cstdint>

class GRuntimeInstance;

// A reference to a runtime object by the key of its collection, as attributes
// and messages carry it.
class GCollectionKey {
public:
    uint32_t mCollectionKey = 0; // 0: no object

    constexpr GCollectionKey() = default;
    constexpr explicit GCollectionKey(uint32_t key) : mCollectionKey(key) {}
    explicit GCollectionKey(const GRuntimeInstance *instance);

    constexpr uint32_t GetCollectionKey() const { return mCollectionKey; }
    constexpr bool operator==(const GCollectionKey &) const = default;

    // The object the gameplay manager holds under the key; null when none.
    operator GRuntimeInstance *() const;
};
static_assert(sizeof(GCollectionKey) == 4);

// The accessors of the class use the key type above, so they come after it.
#include "Gameplay/GameplayKeys.hpp"
#include "Generated/AttribSys/gameplay.hpp"
#include "UMath/UMath.hpp"

class GRuntimeInstance : public Attrib::Gen::gameplay {
public:
    enum : uint16_t {
        kFlag_Registered = 0x1,
        kFlag_ConnectionsLocked = 0x2,
        kFlag_OwnsConnectionBuffer = 0x4,
    };

    struct ConnectedInstance {
        uint32_t mIndexedKey;
        GRuntimeInstance *mInstance;
    };

    GRuntimeInstance(uint32_t collectionKey, GameplayObjType type);
    // A new run-time collection copied from the source, with the source's parent.
    GRuntimeInstance(const Attrib::Instance &source, GameplayObjType type);
    virtual ~GRuntimeInstance();
    GRuntimeInstance(const GRuntimeInstance &) = delete;
    GRuntimeInstance &operator=(const GRuntimeInstance &) = delete;

    virtual GameplayObjType GetType() const = 0;

    // Objects made one by one live in the small-block allocator; objects of a
    // vault's block are built in place and destroyed without freeing.
    static void *operator new(std::size_t size) noexcept;
    static void *operator new(std::size_t, void *place) noexcept { return place; }
    static void operator delete(void *p, std::size_t size);
    static void operator delete(void *, void *) noexcept {}

    uint32_t GetCollectionKey() const { return GetCollection(); }

    // The caller's buffer holds `count` entries.
    void SetConnectionBuffer(ConnectedInstance *buffer, uint32_t count);
    void AllocateConnectionBuffer(uint32_t count);
    // False, through the assertion handler, when the buffer is full.
    bool ConnectToInstance(uint32_t key, uint32_t index, GRuntimeInstance *target);
    void LockConnections();
    void ResetConnections();
    void DisconnectInstances();
    GRuntimeInstance *GetConnectedInstance(uint32_t key, uint32_t index) const;
    uint32_t GetConnectionCount() const { return mNumConnected; }
    GRuntimeInstance *GetConnectionAt(uint32_t i) const {
        return i < mNumConnected ? mConnected[i].mInstance : nullptr;
    }
    uint32_t GetConnectionCapacity() const { return mConnectionCapacity; }

    // A flag attribute read as its byte: vault data may hold any value there,
    // which is no valid bool.
    bool GetFlag(uint32_t key) const { return Get(key).Get<uint8_t>(0) != 0; }
    bool IsDerivedFromTemplate(uint32_t key) const;
    // Markers and triggers have a place; false (and the output untouched) for the rest.
    bool GetPosition(UMath::Vector3 &position) const;
    bool GetDirection(UMath::Vector3 &direction) const;

    static uint32_t MakePackedKey(uint32_t key, uint32_t index);

    GRuntimeInstance *GetNext() const { return mNext; }
    GRuntimeInstance *GetPrev() const { return mPrev; }

    uint16_t mFlags;
    uint16_t mNumConnected;
    ConnectedInstance *mConnected;
    GRuntimeInstance *mPrev;
    GRuntimeInstance *mNext;
    // The buffer's size: a connection past it is refused.
    uint32_t mConnectionCapacity;

    static GRuntimeInstance *sRingListHead[kGameplayObjType_Count];

private:
    void Link(GameplayObjType type);
    void Unlink(GameplayObjType type);
    void Construct(GameplayObjType type);
    GameplayObjType mRingType;
};

// Visits the objects of T's ring from its head, only those whose flags share a
// bit with the mask.
template <class T> class GObjectIterator {
public:
    explicit GObjectIterator(uint32_t mask = 0xFFFFFFFFu) : mMask(mask) {
        mCurrent = GRuntimeInstance::sRingListHead[T::kType];
        if (mCurrent && !(mCurrent->mFlags & mMask))
            Advance();
    }
    T *GetInstance() const { return static_cast<T *>(mCurrent); }
    bool IsValid() const { return mCurrent != nullptr; }
    void Advance() {
        GRuntimeInstance *head = GRuntimeInstance::sRingListHead[T::kType];
        while (mCurrent) {
            mCurrent = mCurrent->GetNext();
            if (mCurrent == head)
                mCurrent = nullptr;
            else if (mCurrent->mFlags & mMask)
                return;
        }
    }

private:
    GRuntimeInstance *mCurrent;
    uint32_t mMask;
};
