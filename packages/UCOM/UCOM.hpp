#pragma once
// Component interfaces. An object keeps the interfaces its parts implement
// in a short array sorted by interface identity, so a query is a binary
// search. The identity of an interface is the address of its name function.

#include "UTL/UTLVector.hpp"

#include <cstdint>

typedef const char *(*_UCOMIID)();

// Declares the identity of an interface class inside its body.
#define UCOM_DECLARE_INTERFACE(name)                                                                         \
    static const char *_IIDName() {                                                                          \
        return #name;                                                                                        \
    }                                                                                                        \
    static constexpr UCOM::IID _IID = &_IIDName;

namespace UCOM {

typedef _UCOMIID IID;

inline uintptr_t _IIDValue(IID iid) {
    return reinterpret_cast<uintptr_t>(iid);
}

class IUnknown;

class Object {
public:
    struct _IPair {
        IID iid;
        IUnknown *ref;

        bool operator<(const _IPair &o) const { return _IIDValue(iid) < _IIDValue(o.iid); }
    };

    class _IList : public UTL::Vector<_IPair, 16> {
    public:
        explicit _IList(unsigned int reserve);

        // Upper-bound insertion: equal identities keep their order of addition.
        void Add(IID iid, IUnknown *iface);
        // The first part added under iid, or null.
        IUnknown *Find(IID iid) const;
        // Removes every pair of iface; the others keep their order.
        void Remove(IUnknown *iface);
    };

    explicit Object(unsigned int reserve = 4) : _mInterfaces(reserve) {}
    Object(const Object &) = delete;
    Object &operator=(const Object &) = delete;
    virtual ~Object() {}

    // The part of this object that implements I, or null.
    template <typename I> I *Find() const { return static_cast<I *>(_mInterfaces.Find(I::_IID)); }

    _IList _mInterfaces;
};

class IUnknown {
public:
    IUnknown(Object *owner, IID iid) : _mCOMObject(owner) {
        if (owner) {
            owner->_mInterfaces.Add(iid, this);
        }
    }
    IUnknown(const IUnknown &) = delete;
    IUnknown &operator=(const IUnknown &) = delete;
    virtual ~IUnknown() {
        if (_mCOMObject) {
            _mCOMObject->_mInterfaces.Remove(this);
        }
    }

    Object *GetOwner() const { return _mCOMObject; }
    // Another interface of the same object, or null.
    template <typename I> I *QueryInterface() const { return _mCOMObject ? _mCOMObject->Find<I>() : nullptr; }

    Object *_mCOMObject;
};

} // namespace UCOM
