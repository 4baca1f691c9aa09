#pragma once
// The shared allocator interface that libraries take their memory from.

#include <cstddef>
#include <cstdint>

namespace Qiv {
namespace Allocator {

enum AllocTvpTag : uint32_t {
    ATT_NULL = 0,
    ATT_NAME = 1,
    ATT_ALIGNMENT = 2,
    ATT_ALIGNMENT_OFFSET = 3,
    ATT_ALLOC_HIGH = 4,
    ATT_FILE = 5,
    ATT_LINE = 6,
    ATT_CONTEXT_PTR = 7,
    ATT_USER = 65536,
};

struct TagValuePair {
    uint32_t mTag;
    union {
        int mInt;
        uint32_t mSize;
        float mFloat;
        const void *mPointer;
    } mValue;
    TagValuePair *mNext;
};

class IAllocator {
public:
    virtual void *Alloc(size_t size, const TagValuePair *tags) = 0;
    virtual void Free(void *p, size_t size) = 0;
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    virtual ~IAllocator() {}
};

// The plain allocator interface: a name and flags, optionally an alignment.
class ICoreAllocator {
public:
    virtual void *Alloc(size_t size, const char *name, unsigned int flags) = 0;
    virtual void *Alloc(size_t size, const char *name, unsigned int flags, unsigned int alignment,
                        unsigned int alignmentOffset) = 0;
    virtual void Free(void *p, size_t size) = 0;
    virtual ~ICoreAllocator() {}
};

} // namespace Allocator
} // namespace Qiv
