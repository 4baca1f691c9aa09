#pragma once
// Where a bank record may reach: the bytes of the linked image that holds
// it. Every record an evaluator binds is checked against them before it is
// read, and a refusal is reported once, as one line.

#include <cstddef>
#include <cstdint>

#include "QivGL4Anim/AnimTypes.hpp"

namespace QivGL4Anim {

class ImageSpan {
public:
    ImageSpan() = default;
    ImageSpan(const void *start, size_t size)
        : mStart(static_cast<const uint8_t *>(start)), mEnd(static_cast<const uint8_t *>(start) + size) {}
    // The linked image that holds p; empty when none does.
    static ImageSpan Of(const void *p);

    bool Valid() const { return mStart != nullptr; }
    // `bytes` bytes from p lie inside, p on an `alignment` boundary.
    bool Holds(const void *p, size_t bytes, size_t alignment = 1) const {
        const uint8_t *at = static_cast<const uint8_t *>(p);
        return mStart && at >= mStart && at <= mEnd && bytes <= static_cast<size_t>(mEnd - at) &&
               (reinterpret_cast<uintptr_t>(at) & (alignment - 1)) == 0;
    }
    template <class T> bool HoldsArray(const T *p, size_t count) const {
        return count <= (static_cast<size_t>(-1) / sizeof(T)) && Holds(p, count * sizeof(T), alignof(T));
    }
    // A zero-terminated text that ends inside.
    bool HoldsText(const char *text) const;
    // Byte offset of p from the image's start (for messages).
    unsigned int OffsetOf(const void *p) const {
        return static_cast<unsigned int>(static_cast<const uint8_t *>(p) - mStart);
    }
    const uint8_t *Start() const { return mStart; }
    const uint8_t *End() const { return mEnd; }

private:
    const uint8_t *mStart = nullptr;
    const uint8_t *mEnd = nullptr;
};

// "QivGL4Anim: animation record at byte B of its image (type T) refused: ..."
void ReportBadRecord(const AnimMemoryMap *map, const char *format, ...) __attribute__((format(printf, 2, 3)));

// The record of a bPtr32 field, null when it is null or does not lie
// inside the image with `bytes` bytes and the alignment of T.
template <class T>
const T *RecordIn(const ImageSpan &image, const bPtr32<T> &field, size_t bytes = sizeof(T)) {
    const T *p = field.get();
    return p && image.Holds(p, bytes, alignof(T)) ? p : nullptr;
}

} // namespace QivGL4Anim
