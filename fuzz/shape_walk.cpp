// Arbitrary bytes as a graphics shape read from elsewhere: every kind of
// element is looked up and the shape destroyed. The walks may not leave the
// bytes, and nothing inside them but their first element may be freed.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "env/ovrin/ovurgraph/OvurShape.hpp"
#include "fuzz/support/FuzzCheck.hpp"
#include "fuzz/support/KeptInputs.hpp"

namespace {

#define Check(ok) TwFuzzCheckAt((ok), "shape_walk", __LINE__)

const char *gStart = nullptr;
size_t gSize = 0;

// Gives nothing; takes back only the block's start (the test's own) and
// leaves pointers outside the bytes alone.
class Watch : public Qiv::Allocator::IAllocator {
public:
    void *Alloc(size_t, const Qiv::Allocator::TagValuePair *) override { return nullptr; }
    void Free(void *p, size_t) override {
        const char *c = static_cast<const char *>(p);
        if (c >= gStart && c < gStart + gSize)
            Check(c == gStart);
    }
    int AddRef() override { return 1; }
    int Release() override { return 1; }
};
Watch gWatch;

void Quiet(const char *, ...) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 16))
        return 0;
    bSetUserPutStringFunction(TwFuzzQuiet);
    OvurShape::GraphObject::SetAllocator(&gWatch);
    OvurShape::PrintObject::sAbortMessage = Quiet;
    const int n = static_cast<int>(size);
    void *block = bMalloc(n > 0 ? n : 1, bMemoryAlignmentFlags(16));
    if (size)
        std::memcpy(block, data, size);
    gStart = static_cast<const char *>(block);
    gSize = size;
    if (OvurShape::Shape *s = OvurShape::Shape::FromBlock(block, n)) {
        for (int kind : {0x1, 0x2, 0x4, 0x10, 0x20, 0x80, 0x100}) {
            const char *e = reinterpret_cast<const char *>(s->GetElement(kind));
            Check(!e || (e >= gStart && e + 16 <= gStart + gSize));
        }
        OvurShape::ShapeElement::Destroy(s);
    }
    bFree(block);
    OvurShape::GraphObject::SetAllocator(nullptr);
    OvurShape::PrintObject::sAbortMessage = OvurShape::DefaultAbortMessage;
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    // A shape of every kind, built in place.
    alignas(128) static uint8_t buffer[8192];
    OvurShape::CreateStruct cs(16, 16, 8, 2);
    cs.mShapeElements |= 0x100 | 0x10 | 0x20 | 0x80;
    cs.mNumHotSpots = 2, cs.mDimension = 2, cs.mCommentLength = 7;
    const int bytes = OvurShape::Shape::GetCreateSize(cs);
    if (bytes > 0 && bytes + 96 <= static_cast<int>(sizeof(buffer))) {
        OvurShape::Shape::CreateAt(reinterpret_cast<OvurShape::Shape *>(buffer + 96), cs);
        add(buffer + 96, static_cast<size_t>(bytes));
    }
    TwAddKeptInputs("shape_walk", add);
}
