#pragma once
// Deferred deletion. An object of a collected class is released instead of
// deleted: it stays valid and callable until the class's collector next
// collects, which deletes every released object in release order. Objects
// whose destructors release others have those deleted in the same pass.

#include "UTL/UTLBase.hpp"
#include "UTL/UTLVector.hpp"

#include <cstddef>
#include <cstdint>

namespace UTL {

template <typename T, std::size_t N> class GarbageNode {
public:
    struct _Node {
        T *myptr;
        int refcount; // 1 while the object is live, 0 once released
    };

    class Collector {
    public:
        constexpr Collector() : _mCount(0) {}
        Collector(const Collector &) = delete;
        Collector &operator=(const Collector &) = delete;

        static bool is_dead(const _Node &node) { return node.refcount == 0; }

        // Whether another object may be built: every object keeps its node
        // until the collection after its release.
        bool HasRoom() const { return !_mClean.full() && !_mDirty.full(); }

        void _Add(T *object) {
            _mClean.push_back(_Node{object, 1});
            ++_mCount;
        }

        void _Release(T *object) {
            object->GarbageNode::_mDirty = true;
            for (_Node &node : _mClean) {
                if (node.refcount != 0 && node.myptr == object) {
                    node.refcount = 0;
                    _mDirty.push_back(_Node{object, 1});
                    return;
                }
            }
        }

        void _Remove(T *object) {
            _mClean.erase_if([object](const _Node &n) { return n.myptr == object; });
            _mDirty.erase_if([object](const _Node &n) { return n.myptr == object; });
            --_mCount;
        }

        void Collect() {
            _mClean.erase_if(is_dead);
            DeleteDirty();
            _mClean.erase_if(is_dead);
        }

        // Deletes every object, live or released (the end of a simulation).
        void Shutdown() {
            Collect();
            for (_Node &node : _mClean) {
                if (!is_dead(node))
                    _Release(node.myptr);
            }
            _mClean.clear();
            DeleteDirty();
        }

        std::size_t Size() const { return _mCount; }
        std::size_t NumReleased() const { return _mDirty.size(); }

        FixedVector<_Node, N> _mDirty;
        FixedVector<_Node, N> _mClean;
        uint32_t _mCount;

    private:
        void DeleteDirty() {
            while (!_mDirty.empty()) {
                T *object = _mDirty.front().myptr;
                _mDirty.erase(_mDirty.begin());
                // The destructor's own _Remove finds nothing more to remove.
                delete object;
            }
        }
    };

    void ReleaseGC() { _mCollector._Release(_DerivedFromBase<T>(this)); }
    bool IsDirty() const { return _mDirty; }
    static Collector &GetGC() { return _mCollector; }

    static constinit inline Collector _mCollector{};

protected:
    GarbageNode() : _mDirty(false) { _mCollector._Add(_DerivedFromBase<T>(this)); }
    GarbageNode(const GarbageNode &) = delete;
    GarbageNode &operator=(const GarbageNode &) = delete;
    ~GarbageNode() { _mCollector._Remove(_DerivedFromBase<T>(this)); }

private:
    bool _mDirty;
};

} // namespace UTL
