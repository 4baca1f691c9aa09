/*
 * Both vectors keep constructed elements in slots 0 to mSize - 1 and raw memory above, so elements
 * are built with placement new and destroyed by hand. In Vector, push_back picks a new capacity,
 * and reserve obtains the room through the hooks, moves the elements over and frees the old
 * buffer. In FixedVector, push_back is an insert at the end, and a full table reports and refuses.
 * Removal in either one shifts later elements down, so pointers to them then refer to other
 * values; growth of a Vector invalidates all of its pointers.
 */
#pragma once
// The component library's vectors. `Vector` grows through virtual storage
// hooks; `FixedVector` keeps all of its room inline and never grows, so a
// static one is ready before any constructor runs and stays usable during
// static destruction (its destructor is trivial for trivial elements).

#include "UTL/UTLReport.hpp"

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace UTL {

// A derived class that changes where storage comes from must override AllocVectorSpace and
// FreeVectorSpace as a pair, since each buffer goes back through the hook that matches it.
template <typename T, std::size_t Alignment = alignof(T)> class Vector {
public:
    typedef T value_type;
    typedef T *iterator;
    typedef const T *const_iterator;
    typedef std::size_t size_type;

    Vector() : mBegin(nullptr), mCapacity(0), mSize(0) {}
    // A member-wise copy would leave two vectors owning, and later freeing, the same buffer.
    Vector(const Vector &) = delete;
    Vector &operator=(const Vector &) = delete;
    virtual ~Vector() { _Release(); }

    size_type size() const { return mSize; }
    size_type capacity() const { return mCapacity; }
    bool empty() const { return mSize == 0; }
    iterator begin() { return mBegin; }
    iterator end() { return mBegin + mSize; }
    const_iterator begin() const { return mBegin; }
    const_iterator end() const { return mBegin + mSize; }
    // Element access is unchecked: i must be below size(), and front and back need a non-empty
    // vector, since mSize - 1 wraps around at zero.
    T &operator[](size_type i) { return mBegin[i]; }
    const T &operator[](size_type i) const { return mBegin[i]; }
    T &front() { return mBegin[0]; }
    T &back() { return mBegin[mSize - 1]; }

    // Grows to at least n entries; false when the vector may not hold n.
    bool reserve(size_type n) {
        // Capacity never shrinks here; a smaller request succeeds without touching the storage.
        if (n <= mCapacity) {
            return true;
        }
        if (n > GetMaxCapacity()) {
            UTL_REPORT_TABLE_FULL(GetMaxCapacity());
            return false;
        }
        OnGrowRequest(n);
        T *room = AllocVectorSpace(n, Alignment < alignof(T) ? alignof(T) : Alignment);
        if (!room) {
            // Nothing has been moved yet, so a failed allocation leaves the vector as it was.
            return false;
        }
        // Each old element is destroyed as soon as it has been moved, so the old buffer holds only
        // raw memory when it is freed.
        for (size_type i = 0; i < mSize; ++i) {
            ::new (static_cast<void *>(room + i)) T(std::move(mBegin[i]));
            mBegin[i].~T();
        }
        if (mBegin) {
            // The hook needs the capacity the buffer was allocated with, so this comes before
            // mCapacity changes.
            FreeVectorSpace(mBegin, mCapacity);
        }
        mBegin = room;
        mCapacity = n;
        return true;
    }

    bool push_back(const T &value) {
        if (mSize == mCapacity) {
            // From empty, the default growth gives capacities 1, 2, 3, 5 and 8.
            size_type grow = GetGrowSize(mSize + 1);
            if (grow > GetMaxCapacity()) {
                grow = GetMaxCapacity();
            }
            // After the cap, too small a value means the vector is already at its maximum; it
            // reports this and stays unchanged.
            if (grow < mSize + 1) {
                UTL_REPORT_TABLE_FULL(GetMaxCapacity());
                return false;
            }
            if (!reserve(grow)) {
                return false;
            }
        }
        ::new (static_cast<void *>(mBegin + mSize)) T(value);
        ++mSize;
        return true;
    }

    void pop_back() {
        if (mSize) {
            mBegin[--mSize].~T();
        }
    }

    iterator erase(iterator pos) {
        if (pos < begin() || pos >= end()) {
            return end();
        }
        // Erasing b from a, b, c, d shifts c and d down, then pop_back destroys the moved-from
        // last slot. The returned position holds the next element, or equals end() if the last one
        // was erased.
        for (iterator p = pos; p + 1 != end(); ++p) {
            *p = std::move(p[1]);
        }
        pop_back();
        return pos;
    }

    void clear() {
        while (mSize) {
            pop_back();
        }
    }

protected:
    // The nothrow form returns null on failure, which reserve turns into false.
    virtual T *AllocVectorSpace(size_type count, size_type alignment) {
        return static_cast<T *>(::operator new(count * sizeof(T), std::align_val_t(alignment), std::nothrow));
    }
    // The alignment must be the same one reserve passed to AllocVectorSpace, as aligned new and
    // delete have to agree.
    virtual void FreeVectorSpace(T *buffer, size_type /*count*/) {
        ::operator delete(buffer, std::align_val_t(Alignment < alignof(T) ? alignof(T) : Alignment));
    }
    virtual size_type GetGrowSize(size_type minSize) const {
        size_type grow = mCapacity + (mCapacity + 1) / 2;
        return grow > minSize ? grow : minSize;
    }
    // Keeps the byte size within 0x7FFFFFFF; 16-byte elements stop at 134,217,727 entries.
    virtual size_type GetMaxCapacity() const { return static_cast<size_type>(0x7FFFFFFF) / sizeof(T); }
    virtual void OnGrowRequest(size_type /*newSize*/) {}

    // Derived classes with their own storage hooks release in their own
    // destructor (hooks are not virtual any more in ours).
    void _Release() {
        clear();
        if (mBegin) {
            // The qualified call bypasses overrides, so a buffer from another allocator must be
            // gone and mBegin null by the time the base destructor runs.
            Vector::FreeVectorSpace(mBegin, mCapacity);
        }
        mBegin = nullptr;
        mCapacity = 0;
    }

    T *mBegin;
    size_type mCapacity;
    size_type mSize;
};

template <typename T, std::size_t N, std::size_t Alignment = alignof(T)> class FixedVector {
    static_assert(N > 0);

public:
    typedef T value_type;
    typedef T *iterator;
    typedef const T *const_iterator;
    typedef std::size_t size_type;

    // Being constexpr lets the class-wide tables be declared constinit.
    constexpr FixedVector() : mSize(0), mStorage{} {}
    FixedVector(const FixedVector &) = delete;
    FixedVector &operator=(const FixedVector &) = delete;
    ~FixedVector() requires std::is_trivially_destructible_v<T>
    = default;
    // Chosen only for elements with a non-trivial destructor, whose live entries must be
    // destroyed.
    ~FixedVector() { clear(); }

    static constexpr size_type GetMaxCapacity() { return N; }
    size_type capacity() const { return N; }
    size_type size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    bool full() const { return mSize == N; }
    iterator begin() { return _Data(); }
    iterator end() { return _Data() + mSize; }
    const_iterator begin() const { return _Data(); }
    const_iterator end() const { return _Data() + mSize; }
    T &operator[](size_type i) { return _Data()[i]; }
    const T &operator[](size_type i) const { return _Data()[i]; }
    T &front() { return _Data()[0]; }
    T &back() { return _Data()[mSize - 1]; }
    const T &front() const { return _Data()[0]; }
    const T &back() const { return _Data()[mSize - 1]; }

    // A full vector refuses the value through the assertion handler.
    bool push_back(const T &value) { return insert(end(), value); }

    bool insert(iterator pos, const T &value) {
        if (mSize == N) {
            UTL_REPORT_TABLE_FULL(N);
            return false;
        }
        // Position end() is valid and means append; anything outside the live range is refused
        // without a report.
        if (pos < begin() || pos > end()) {
            return false;
        }
        T *data = _Data();
        if (pos == end()) {
            ::new (static_cast<void *>(data + mSize)) T(value);
        } else {
            ::new (static_cast<void *>(data + mSize)) T(std::move(data[mSize - 1]));
            // The slot past the end is raw, so the last element is constructed there, and the rest
            // shift by assignment from the back. Inserting x at 1 in a, b, c puts c in slot 3, b
            // in slot 2 and x in slot 1.
            for (iterator p = end() - 1; p != pos; --p) {
                *p = std::move(p[-1]);
            }
            *pos = value;
        }
        // Raised last, because end() must mean the old end during the shift.
        ++mSize;
        return true;
    }

    void pop_back() {
        if (mSize) {
            _Data()[--mSize].~T();
        }
    }

    iterator erase(iterator pos) {
        if (pos < begin() || pos >= end()) {
            return end();
        }
        for (iterator p = pos; p + 1 != end(); ++p) {
            *p = std::move(p[1]);
        }
        pop_back();
        return pos;
    }

    // Removes every entry equal to value; the others keep their order.
    size_type erase_value(const T &value) {
        return erase_if([&value](const T &entry) { return entry == value; });
    }

    // Removes every entry the predicate picks; the others keep their order.
    template <typename Pred> size_type erase_if(Pred pick) {
        // One pass packs the kept entries to the front: dropping the even values from 1, 2, 3, 4
        // moves 3 into slot 1, leaves out at slot 2, and the two leftover slots are popped. The
        // predicate sees each entry once, in order, and must not change the vector.
        iterator out = begin();
        for (iterator in = begin(); in != end(); ++in) {
            if (!pick(*in)) {
                // Skips moving an entry onto itself while nothing has been removed yet.
                if (out != in) {
                    *out = std::move(*in);
                }
                ++out;
            }
        }
        size_type removed = static_cast<size_type>(end() - out);
        for (size_type i = 0; i < removed; ++i) {
            pop_back();
        }
        return removed;
    }

    void clear() {
        while (mSize) {
            pop_back();
        }
    }

private:
    T *_Data() { return reinterpret_cast<T *>(mStorage); }
    const T *_Data() const { return reinterpret_cast<const T *>(mStorage); }

    size_type mSize;
    // Raw bytes rather than a T array, so unused slots need no default constructor.
    alignas(Alignment < alignof(T) ? alignof(T) : Alignment) unsigned char mStorage[N * sizeof(T)];
};

} // namespace UTL
