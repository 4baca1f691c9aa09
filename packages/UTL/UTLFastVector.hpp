#pragma once
// A vector whose storage comes from the small-block allocator.

#include "Nokra/FastMem.hpp"
#include "UTL/UTLVector.hpp"

namespace UTL {

template <typename T, std::size_t Alignment = alignof(T)> class FastVector : public Vector<T, Alignment> {
public:
    typedef typename Vector<T, Alignment>::size_type size_type;

    FastVector() {}
    // The storage must go back before the base frees nothing.
    ~FastVector() override {
        this->clear();
        if (this->mBegin)
            FreeVectorSpace(this->mBegin, this->mCapacity);
        this->mBegin = nullptr;
        this->mCapacity = 0;
    }

protected:
    T *AllocVectorSpace(size_type count, size_type) override {
        return static_cast<T *>(gFastMem.Alloc(static_cast<uint32_t>(count * sizeof(T)), "UTL::FastVector"));
    }
    void FreeVectorSpace(T *buffer, size_type count) override {
        if (buffer)
            gFastMem.Free(buffer, static_cast<uint32_t>(count * sizeof(T)), "UTL::FastVector");
    }
};

} // namespace UTL
