#pragma once
// What the generated round-trip checks (MessageRoundTrip.cpp, made by msggen
// from the message list) record, and the helpers they use.

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "Damage/AttachDamageInfo.hpp"
#include "eventsys/Zodeze.hpp"

namespace MessageRoundTrip {

// Port of the deliveries the checks make.
constexpr EventSys::Hash32 kPort = EventSys::Hash32("RoundTrip");

struct Result {
    std::vector<std::string> mFaults;

    void Fault(const std::string &what) { mFaults.push_back(what); }

    void Header(const Zodeze::Message &m, EventSys::Hash32 kind, uint32_t size) {
        if (m.mKind != kind)
            Fault("mKind");
        if (m.mPort.Value != 0)
            Fault("mPort not 0");
        if (m.mSize != size)
            Fault("mSize " + std::to_string(m.mSize) + ", list says " + std::to_string(size));
        if (m.mID != 0)
            Fault("mID not 0");
    }
    // The field lies where the list's layout puts it.
    template <class F> void At(const char *name, const void *record, const F *field, unsigned offset) {
        auto at = reinterpret_cast<const char *>(field) - static_cast<const char *>(record);
        if (at != static_cast<std::ptrdiff_t>(offset))
            Fault(std::string(name) + " at " + std::to_string(at) + ", list says " + std::to_string(offset));
    }
    template <class A, class B> void Same(const char *name, const A &got, const B &want) {
        const A expected = want;
        if (std::memcmp(&got, &expected, sizeof(A)) != 0)
            Fault(std::string(name) + " differs");
    }
    void Delivered(bool ok, int count) {
        if (!ok || count != 1)
            Fault("Deliver: answered " + std::string(ok ? "true" : "false") + ", handler ran " +
                  std::to_string(count) + " times");
    }
};

// Holds a copy of the last message of class M delivered to kPort while it lives.
template <class M> struct Caught {
    static inline Caught *sSelf = nullptr;
    int mCount = 0;
    alignas(M) unsigned char mLast[sizeof(M)] = {};
    Zodeze::HHANDLER mHandle;

    Caught() {
        sSelf = this;
        mHandle = Zodeze::Handler::StaticHandler<M>(&On)._AddToPort(kPort);
    }
    ~Caught() { Zodeze::Handler::Destroy(mHandle); }
    Caught(const Caught &) = delete;
    Caught &operator=(const Caught &) = delete;

    static void On(const M &m) {
        ++sSelf->mCount;
        std::memcpy(sSelf->mLast, &m, sizeof(M));
    }
    const M &Last() const { return *std::launder(reinterpret_cast<const M *>(mLast)); }
};

inline const char *Text(int n) {
    static const char kText[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    return kText + n % 50;
}

// Distinct addresses standing for objects; never dereferenced.
inline void *Object(int n) {
    static uint64_t sObjects[64] = {};
    return &sObjects[n % 64];
}

inline AttachDamageInfoList DamageList(int n) {
    AttachDamageInfoList l;
    for (int i = 0; i < n % 31 + 1; ++i)
        l.Add(static_cast<uint8_t>(n + i));
    return l;
}

struct Entry {
    const char *mName;
    bool mExported;
    unsigned mFieldCount;
    void (*mCheck)(Result &r);
};

extern const Entry kEntries[];
extern const unsigned kNumEntries;

} // namespace MessageRoundTrip
