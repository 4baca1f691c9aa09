#pragma once
// Handle tables. Every instance takes the next handle of its class (1, 2,
// 3, ... never reused) and is listed under it; handles only grow, so the
// table stays sorted by appending.

#include "UTL/UTLBase.hpp"
#include "UTL/UTLVector.hpp"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace UTL {

struct _KeyedNode {
    const void *Handle;
    void *Ref;

    bool operator<(const _KeyedNode &o) const {
        return reinterpret_cast<uintptr_t>(Handle) < reinterpret_cast<uintptr_t>(o.Handle);
    }
    bool operator==(const _KeyedNode &o) const { return Handle == o.Handle && Ref == o.Ref; }

    // Lower-bound search of [begin, end); the node holding key or null.
    static const _KeyedNode *Search(const _KeyedNode *begin, const _KeyedNode *end, const void *key);
};

// Handles are small sequence numbers; on this host they are carried in the
// handle type's bits but compared as 32-bit values.
template <typename Handle, typename T, std::size_t N> class Instanceable {
public:
    typedef FixedVector<_KeyedNode, N, 16> List;

    static T *FindInstance(Handle handle) {
        const _KeyedNode *node = _KeyedNode::Search(_mList.begin(), _mList.end(), _Key(_HandleValue(handle)));
        return node ? static_cast<T *>(node->Ref) : nullptr;
    }
    static std::size_t InstanceCount() { return _mList.size(); }
    // Counts the instances that have gone: one found by its handle is still
    // there while the count is unchanged.
    static uint64_t RemovalCount() { return _mRemovals; }
    Handle GetInstanceHandle() const { return _MakeHandle(_mHandle); }

    static constinit inline List _mList{};
    static constinit inline uint32_t _mHNext = 0;
    static constinit inline uint64_t _mRemovals = 0;

protected:
    Instanceable() : _mHandle(++_mHNext) {
        _KeyedNode node = {_Key(_mHandle), _DerivedFromBase<T>(this)};
        _mList.push_back(node);
    }
    Instanceable(const Instanceable &) : Instanceable() {}
    Instanceable &operator=(const Instanceable &) { return *this; }
    ~Instanceable() {
        ++_mRemovals;
        const _KeyedNode *node = _KeyedNode::Search(_mList.begin(), _mList.end(), _Key(_mHandle));
        if (node) {
            _mList.erase(const_cast<_KeyedNode *>(node));
        }
    }

    uint32_t _mHandle;

private:
    static const void *_Key(uint32_t value) {
        return reinterpret_cast<const void *>(static_cast<uintptr_t>(value));
    }
    static uint32_t _HandleValue(Handle h) {
        if constexpr (std::is_pointer_v<Handle>) {
            return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h));
        } else {
            return static_cast<uint32_t>(h);
        }
    }
    static Handle _MakeHandle(uint32_t value) {
        if constexpr (std::is_pointer_v<Handle>) {
            return reinterpret_cast<Handle>(static_cast<uintptr_t>(value));
        } else {
            return static_cast<Handle>(value);
        }
    }
};

} // namespace UTL
