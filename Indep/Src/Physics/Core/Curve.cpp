// The least of the attribute curve that the type handler needs: giving back
// the point arrays a curve owns.
#include "Generated/AttribSys/AttribTypes.hpp"

#include "Nokra/FastMem.hpp"

void Curve::Clean() {
    if (!allocatedMemory)
        return;
    CurveArray *arrays[] = {&X, &Y, &Y2};
    for (CurveArray *a : arrays) {
        if (float *p = a->mData.get())
            gFastMem.Free(p, static_cast<uint32_t>(a->mCount > 0 ? a->mCount : 0) * sizeof(float), "Curve");
        a->mData.Offset = 0;
        a->mCount = 0;
    }
    allocatedMemory = 0;
}
