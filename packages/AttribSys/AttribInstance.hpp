#pragma once
// Handles through which game code reads the database: an instance bound to
// one collection, and a short-lived handle on one found attribute.

#include "AttribSys/AttribSys.hpp"

#include <cstring>
#include <type_traits>

namespace Attrib {

class Instance {
public:
    enum : uint32_t { kDynamic = 1 };

    const Collection *mCollection;
    void *mLayoutPtr;
    uint32_t mMsgPort;
    uint32_t mFlags;

    Instance() : mCollection(nullptr), mLayoutPtr(nullptr), mMsgPort(0), mFlags(0) {}
    Instance(const Collection *c, uint32_t msgPort);
    Instance(const RefSpec &ref, uint32_t msgPort);
    Instance(const Instance &other);
    Instance &operator=(const Instance &other);
    ~Instance();

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    Key GetClass() const;
    Key GetCollection() const;
    Key GetParent() const;
    const Collection *GetConstCollection() const { return mCollection; }
    const void *GetLayoutPointer() const { return mLayoutPtr; }
    uint32_t GetMsgPort() const { return mMsgPort; }
    bool IsDynamic() const { return (mFlags & kDynamic) != 0; }

    Attribute Get(Key key) const;
    bool Contains(Key key) const;
    AttributeIterator Iterator() const;
    void *GetAttributePointer(Key key, uint32_t index) const;

    bool Add(Key key, uint32_t count);
    void SetParent(Key parentKey);

    void Change(const Collection *c);
    void Change(const RefSpec &ref);
    void ChangeWithDefault(const RefSpec &ref);
    bool Modify(Key collectionKey, uint32_t reserve);
    bool ModifyInternal(Key classKey, Key collectionKey, uint32_t reserve);
    void Unmodify();
    bool Clone(const Instance &other);
    static void MergeCollection(Collection *destination, const Instance &sourceInstance,
                                const Collection *sourceCollection, bool recursive);

    Key GenerateUniqueKey(const char *prefix) const;
    static Key GUKeyInternal(Key classKey, const char *prefix);

    void SetDefaultLayout(uint32_t size);

    bool operator==(const Instance &other) const { return mCollection == other.mCollection; }
    bool operator!=(const Instance &other) const { return mCollection != other.mCollection; }

private:
    void Bind(const Collection *c);
};

class Attribute {
public:
    const Instance *mInstance;
    const Collection *mCollection;
    const Node *mInternal;
    void *mDataPointer;

    Attribute() : mInstance(nullptr), mCollection(nullptr), mInternal(nullptr), mDataPointer(nullptr) {}
    Attribute(const Instance *instance, const Collection *owner, const Node *node);
    Attribute(const Attribute &) = default;
    Attribute &operator=(const Attribute &) = default;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    bool IsValid() const { return mInternal != nullptr; }
    bool IsInherited() const;
    bool IsMutable() const;
    Key GetKey() const { return mInternal ? mInternal->mKey : 0; }
    Type GetType() const;
    const Collection *GetCollection() const { return mCollection; }
    uint32_t GetLength() const;
    bool SetLength(uint32_t n);
    void *GetInternalPointer(uint32_t index) const;

    template <class T> const T &Get(uint32_t index) const {
        const void *p = nullptr;
        if (mDataPointer)
            p = index == 0 ? mDataPointer : nullptr;
        else
            p = GetInternalPointer(index);
        if (!p)
            p = DefaultDataArea(sizeof(T));
        return *static_cast<const T *>(p);
    }
    template <class T> bool Get(uint32_t index, T &out) const {
        const void *p = mDataPointer ? (index == 0 ? mDataPointer : nullptr) : GetInternalPointer(index);
        if (!p)
            return false;
        CopyValue(out, *static_cast<const T *>(p));
        return true;
    }
    // Writes a value when the attribute belongs to a run-time collection.
    template <class T> bool Set(uint32_t index, const T &value) {
        void *p = (index == 0 && mDataPointer) ? mDataPointer : GetInternalPointer(index);
        if (!p || !IsMutable())
            return false;
        CopyValue(*static_cast<T *>(p), value);
        return true;
    }

private:
    // A value that manages what it holds (a curve that owns its arrays) is
    // copied by its own assignment, so that no two values own the same data.
    template <class T> static void CopyValue(T &to, const T &from) {
        if constexpr (std::is_trivially_copyable_v<T>)
            std::memcpy(&to, &from, sizeof(T));
        else
            to = from;
    }

    void *ArrayHeaderAddress() const;
};

// Address of a node's data for an owner collection and the layout block the
// reader uses (an instance's layout pointer).
void *NodeDataAddress(const Node *node, const Collection *owner, void *layout);

} // namespace Attrib
