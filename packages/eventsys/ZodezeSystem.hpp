#pragma once
// Tables of the messaging runtime: per (port, kind) pair the handler copies,
// an open-addressing table from pair key to them, and the handle map.

#include <functional>
#include <map>
#include <vector>

#include "eventsys/EventAllocator.hpp"
#include "eventsys/Zodeze.hpp"

namespace Zodeze {

class PortMessage {
public:
    using HandlerVector = std::vector<Handler, EventSys::Internal::StlAllocator<Handler>>;

    HandlerVector mHandlers;

    PortMessage();

    void RegisterHandler(const Handler &handler);
    void UnregisterHandler(HHANDLER handle);
    void SetIDFilter(HHANDLER handle, bool filter);
    void HandleMessage(const Message &message);
    // One line per live handler, named by its message's definition.
    void Print() const;

    // Live handlers (removed ones wait for the end of a delivery).
    unsigned LiveCount() const { return static_cast<unsigned>(mHandlers.size()) - mRemoved; }
    bool Delivering() const { return mDelivering > 0; }
    // Drops the slots of removed handlers once no delivery walks the vector.
    void Compact();

private:
    int mDelivering = 0;
    unsigned mRemoved = 0;
};

class System {
public:
    struct Node {
        uint64_t mKey;
        PortMessage *mPtr; // null when the node is empty
        uint32_t mMax;     // longest probe distance of a key whose home is here
    };

    using PortKeyMap = std::multimap<HHANDLER, PortKey, std::less<HHANDLER>,
                                     EventSys::Internal::StlAllocator<std::pair<const HHANDLER, PortKey>>>;

    static System *mObj;

    static constexpr uint32_t kInitialNodes = 383;
    static constexpr uint32_t kMaxProbe = 32;

    System();

    static uint64_t CreateKey(EventSys::Hash32 port, EventSys::Hash32 kind);

    PortMessage *FindPortMessage(uint64_t key) const;
    void AddPortMessage(uint64_t key, PortMessage *pm);
    void RemovePortMessage(uint64_t key);
    PortKeyMap &GetPortKeyMap() { return mPortKeyMap; }
    unsigned PortCount() const { return mEntryCount; }
    uint32_t NodeCount() const { return mNodeCount; }
    void Print() const {}

    // Frees a pair whose last handler went away, once no delivery uses it.
    void ReleaseIfEmpty(uint64_t key, PortMessage *pm);

private:
    bool Insert(Node *nodes, uint32_t count, uint64_t key, PortMessage *pm);
    void Rebuild(uint32_t count);

    Node *mNodes = nullptr;
    uint32_t mNodeCount = 0;
    uint32_t mEntryCount = 0;
    PortKeyMap mPortKeyMap;
};

extern unsigned TotalNumZodezeHandlers;

} // namespace Zodeze
