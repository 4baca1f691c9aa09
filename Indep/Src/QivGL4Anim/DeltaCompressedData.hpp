#pragma once
// Delta-compressed dofs: each dof's value at frame 0 as a float, then for
// every frame slot one unsigned quantised delta per dof (16, 8 or 4 bits)
// turned back into a float by the dof's linear rule. A value at frame f is
// the start value plus the first f deltas, summed in single precision one
// slot at a time, so one call or several forward steps give the same bits.
//
// The decoders trust their arguments: the channels that call them check
// the record against its image when they bind it and clamp the frames.

#include <cstdint>

namespace QivGL4Anim {

// Bank data: the dof infos and the delta block follow.
struct DeltaCompressedData {
    struct DofInfo {
        float mQuantMin;
        float mQuantRange;
        float mStartValue;
    };

    uint16_t mNumDofs;
    uint8_t mNumQuantBits;
    uint8_t mPadding;

    const DofInfo *GetDofInfo() const {
        return reinterpret_cast<const DofInfo *>(reinterpret_cast<const uint8_t *>(this) + 4);
    }
    const uint8_t *GetDeltaBlock() const {
        return reinterpret_cast<const uint8_t *>(this) + 4 + 12 * static_cast<unsigned int>(mNumDofs);
    }
    // Bytes of one frame slot; 0 for a width that holds no deltas.
    unsigned int GetSlotSize() const;
    // Bytes of the record with `slots` frame slots.
    unsigned int GetSize(unsigned int slots) const { return 4 + 12u * mNumDofs + slots * GetSlotSize(); }

    void DecompressValues(int startDof, int numDofs, int prevFrame, int currFrame, const float *prevValues,
                          float *currValues) const;
    void DecompressValuesIndexed(int startDof, int numDofs, int prevFrame, int currFrame,
                                 const float *prevValues, float *currValues, int valuesPerIndex,
                                 const uint16_t *indices, float scale) const;
    void DecompressValues(int valuesPerIndex, int prevFrame, int currFrame, const float *prevValues,
                          float *currValues, int numDofMask, const uint16_t *dofMask) const;
    void DecompressValuesIndexed(int prevFrame, int currFrame, const float *prevValues, float *currValues,
                                 int valuesPerIndex, const uint16_t *indices, float scale, int numDofMask,
                                 const uint16_t *dofMask) const;

    // The dequantised delta of dof d in frame slot s.
    float Delta(int slot, int dof) const;
};
static_assert(sizeof(DeltaCompressedData) == 4);
static_assert(sizeof(DeltaCompressedData::DofInfo) == 12);

} // namespace QivGL4Anim
