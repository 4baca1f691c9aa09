#pragma once
// Class-wide tables of live objects. Each table is constant-initialised, so
// objects of static storage may list themselves from their constructors in
// any order, and a full table refuses the object rather than overrun.

#include "UTL/UTLBase.hpp"
#include "UTL/UTLVector.hpp"

#include <cstddef>

namespace UTL {

template <typename T, std::size_t N> class Listable {
public:
    typedef FixedVector<T *, N, 16> List;

    static std::size_t Count() { return _mTable.size(); }
    static const List &GetList() { return _mTable; }
    static T *First() { return _mTable.empty() ? nullptr : _mTable.front(); }
    static T *Last() { return _mTable.empty() ? nullptr : _mTable.back(); }
    static T *Next(const T *t) { return _Step(t, 1, false); }
    static T *Prev(const T *t) { return _Step(t, -1, false); }
    static T *NextCircular(const T *t) { return _Step(t, 1, true); }
    static T *PrevCircular(const T *t) { return _Step(t, -1, true); }

    static constinit inline List _mTable{};

protected:
    Listable() { _mTable.push_back(_DerivedFromBase<T>(this)); }
    // A copy is another object and lists itself.
    Listable(const Listable &) : Listable() {}
    Listable &operator=(const Listable &) { return *this; }
    ~Listable() { Unlist(); }

public:
    // Leaves the table before destruction; the destructor then has nothing to do.
    void Unlist() { _mTable.erase_value(_DerivedFromBase<T>(this)); }

private:
    static T *_Step(const T *t, int step, bool wrap) {
        std::size_t n = _mTable.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (_mTable[i] != t) {
                continue;
            }
            if (step > 0) {
                return i + 1 < n ? _mTable[i + 1] : (wrap ? _mTable[0] : nullptr);
            }
            return i > 0 ? _mTable[i - 1] : (wrap ? _mTable[n - 1] : nullptr);
        }
        return nullptr;
    }
};

// One table per enumerator of Enum (EnumMax tables of ListSize entries).
// Construction joins the first list (every set's "all" list); the
// destructor leaves every list.
template <typename T, std::size_t ListSize, typename Enum, std::size_t EnumMax> class ListableSet {
public:
    typedef FixedVector<T *, ListSize, 16> List;

    static std::size_t Count(Enum list) { return _Valid(list) ? _mLists[_Index(list)].size() : 0; }
    static const List &GetList(Enum list) { return _mLists[_Valid(list) ? _Index(list) : 0]; }
    static T *First(Enum list) {
        return _Valid(list) && !_mLists[_Index(list)].empty() ? _mLists[_Index(list)].front() : nullptr;
    }
    static T *Last(Enum list) {
        return _Valid(list) && !_mLists[_Index(list)].empty() ? _mLists[_Index(list)].back() : nullptr;
    }

    static constinit inline List _mLists[EnumMax]{};

protected:
    ListableSet() { _mLists[0].push_back(_DerivedFromBase<T>(this)); }
    ListableSet(const ListableSet &) : ListableSet() {}
    ListableSet &operator=(const ListableSet &) { return *this; }
    ~ListableSet() {
        T *self = _DerivedFromBase<T>(this);
        for (std::size_t i = 0; i < EnumMax; ++i) {
            _mLists[i].erase_value(self);
        }
    }

public:
    bool AddToList(Enum list) {
        return _Valid(list) && _mLists[_Index(list)].push_back(_DerivedFromBase<T>(this));
    }
    void RemoveFromList(Enum list) {
        if (_Valid(list)) {
            _mLists[_Index(list)].erase_value(_DerivedFromBase<T>(this));
        }
    }
    bool IsInList(Enum list) const {
        if (!_Valid(list)) {
            return false;
        }
        const T *self = _DerivedFromBase<T>(const_cast<ListableSet *>(this));
        for (T *t : _mLists[_Index(list)]) {
            if (t == self) {
                return true;
            }
        }
        return false;
    }

private:
    static std::size_t _Index(Enum list) { return static_cast<std::size_t>(list); }
    static bool _Valid(Enum list) {
        return static_cast<long long>(list) >= 0 && static_cast<std::size_t>(list) < EnumMax;
    }
};

} // namespace UTL
