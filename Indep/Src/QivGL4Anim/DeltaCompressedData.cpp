/*
 * Rebuilds animation values at a frame by adding quantised per-frame deltas to start values or to
 * the values of an earlier frame. Each decoder first seeds its output, from the start values on a
 * restart and from prevValues otherwise, then has AddSlots sum the slots between the two frames.
 * The decoders differ in which dofs they select, where they place each value and whether they
 * scale, and pass the first two on as lambdas. The record is only read, so the caller keeps the
 * previous frame and its values between calls.
 */
#include "QivGL4Anim/DeltaCompressedData.hpp"

#include <cstring>

namespace QivGL4Anim {

namespace {

// The quantised value of dof d in a slot, for the widths that hold deltas.
template <int Bits> unsigned int Quantised(const uint8_t *slot, int d) {
    if constexpr (Bits == 16) {
        uint16_t q;
        std::memcpy(&q, slot + 2 * d, 2);
        return q;
    } else if constexpr (Bits == 8) {
        return slot[d];
    } else {
        const uint8_t b = slot[d >> 1];
        // Two dofs share a byte, the even one in the low half: with slot[0] = 0xA3, dof 0 reads 3
        // and dof 1 reads 10.
        return (d & 1) ? (b >> 4) : (b & 0xF);
    }
}

// Guards the summing step in the decoders. With any other width the seeded values stand as they
// are.
bool HoldsDeltas(int bits) {
    return bits == 16 || bits == 8 || bits == 4;
}

// Adds the deltas of slots [from, to) to the selected dofs; place(d) is
// where dof d's value lives.
template <int Bits, class Select, class Place>
void AddSlots(const DeltaCompressedData &data, int from, int to, float scale, bool scaled, Select select,
              Place place) {
    const DeltaCompressedData::DofInfo *info = data.GetDofInfo();
    const uint8_t *block = data.GetDeltaBlock();
    const unsigned int slotSize = data.GetSlotSize();
    // Slots run in the outer loop so that each dof gets its deltas in frame order. Float addition
    // rounds at every step, so adding a separate delta total at the end could change the low bits.
    for (int s = from; s < to; ++s) {
        const uint8_t *slot = block + static_cast<size_t>(s) * slotSize;
        select([&](int d) {
            // With mQuantMin -1, mQuantRange 0.5 and a stored 6, the delta is 6 * 0.5 - 1 = 2.
            float delta =
                static_cast<float>(Quantised<Bits>(slot, d)) * info[d].mQuantRange + info[d].mQuantMin;
            // The unscaled decoders pass 0.0f as scale, so the flag must keep it from being used.
            if (scaled)
                delta = delta * scale;
            float &v = place(d);
            v = v + delta;
        });
    }
}

template <class Select, class Place>
void AddSlotsAnyWidth(const DeltaCompressedData &data, int from, int to, float scale, bool scaled,
                      Select select, Place place) {
    switch (data.mNumQuantBits) {
    case 16:
        AddSlots<16>(data, from, to, scale, scaled, select, place);
        break;
    case 8:
        AddSlots<8>(data, from, to, scale, scaled, select, place);
        break;
    case 4:
        AddSlots<4>(data, from, to, scale, scaled, select, place);
        break;
    default:
        break;
    }
}

} // namespace

unsigned int DeltaCompressedData::GetSlotSize() const {
    switch (mNumQuantBits) {
    case 16:
        return 2u * mNumDofs;
    case 8:
        return mNumDofs;
    case 4:
        // An odd count rounds up to a whole byte: 5 dofs take 3 bytes.
        return (mNumDofs + 1u) / 2u;
    default:
        return 0;
    }
}

float DeltaCompressedData::Delta(int slot, int dof) const {
    const uint8_t *s = GetDeltaBlock() + static_cast<size_t>(slot) * GetSlotSize();
    unsigned int q = 0;
    switch (mNumQuantBits) {
    case 16:
        q = Quantised<16>(s, dof);
        break;
    case 8:
        q = Quantised<8>(s, dof);
        break;
    case 4:
        q = Quantised<4>(s, dof);
        break;
    default:
        return 0.0f;
    }
    return static_cast<float>(q) * GetDofInfo()[dof].mQuantRange + GetDofInfo()[dof].mQuantMin;
}

void DeltaCompressedData::DecompressValues(int startDof, int numDofs, int prevFrame, int currFrame,
                                           const float *prevValues, float *currValues) const {
    // Nothing is written in this case, even when prevValues and currValues differ, so the output
    // must already hold the frame.
    if (currFrame == prevFrame)
        return;
    const DofInfo *info = GetDofInfo();
    int from = prevFrame;
    // Deltas are only added going forward, so a step back starts over from frame 0, as does a
    // prevFrame of -1, which stands for no earlier values. From frame 3 to 5, slots 3 and 4 are
    // added; from 5 to 2, the start values are taken and slots 0 and 1 added.
    if (currFrame < prevFrame || currFrame == 0 || prevFrame == -1) {
        for (int i = 0; i < numDofs; ++i)
            currValues[i] = info[startDof + i].mStartValue;
        from = 0;
    } else if (prevValues != currValues) {
        for (int i = 0; i < numDofs; ++i)
            currValues[i] = prevValues[i];
    }
    if (currFrame == 0 || !HoldsDeltas(mNumQuantBits))
        return;
    auto select = [&](auto add) {
        for (int d = startDof; d < startDof + numDofs; ++d)
            add(d);
    };
    auto place = [&](int d) -> float & { return currValues[d - startDof]; };
    AddSlotsAnyWidth(*this, from, currFrame, 0.0f, false, select, place);
}

void DeltaCompressedData::DecompressValuesIndexed(int startDof, int numDofs, int prevFrame, int currFrame,
                                                  const float *prevValues, float *currValues,
                                                  int valuesPerIndex, const uint16_t *indices,
                                                  float scale) const {
    if (currFrame == prevFrame || valuesPerIndex <= 0)
        return;
    const DofInfo *info = GetDofInfo();
    // Dofs beyond the last whole group are left out: 7 dofs at 3 per group make 2 groups and use
    // 6.
    const int groups = numDofs / valuesPerIndex;
    int from = prevFrame;
    const bool restart = currFrame < prevFrame || currFrame == 0 || prevFrame == -1;
    for (int g = 0; g < groups; ++g)
        for (int k = 0; k < valuesPerIndex; ++k) {
            const int i = g * valuesPerIndex + k;
            // prevValues is read packed while currValues is written through indices, so every
            // forward step needs this copy. The scale applies to the deltas added later, not to
            // these seeds.
            currValues[indices[g] + k] = restart ? info[startDof + i].mStartValue : prevValues[i];
        }
    if (restart)
        from = 0;
    if (currFrame == 0 || !HoldsDeltas(mNumQuantBits))
        return;
    auto select = [&](auto add) {
        for (int i = 0; i < groups * valuesPerIndex; ++i)
            add(startDof + i);
    };
    auto place = [&](int d) -> float & {
        // With 3 values per group and indices[1] = 9, packed value 4 is member 1 of group 1 and
        // goes to currValues[10].
        const int i = d - startDof;
        return currValues[indices[i / valuesPerIndex] + i % valuesPerIndex];
    };
    AddSlotsAnyWidth(*this, from, currFrame, scale, true, select, place);
}

void DeltaCompressedData::DecompressValues(int valuesPerIndex, int prevFrame, int currFrame,
                                           const float *prevValues, float *currValues, int numDofMask,
                                           const uint16_t *dofMask) const {
    if (currFrame == prevFrame)
        return;
    const DofInfo *info = GetDofInfo();
    int from = prevFrame;
    const bool restart = currFrame < prevFrame || currFrame == 0 || prevFrame == -1;
    // Stepping forward in place needs no copy. Dofs outside the mask are not written, so their old
    // contents stay.
    if (restart || prevValues != currValues)
        for (int m = 0; m < numDofMask; ++m)
            for (int k = 0; k < valuesPerIndex; ++k) {
                const int d = dofMask[m] * valuesPerIndex + k;
                currValues[d] = restart ? info[d].mStartValue : prevValues[d];
            }
    if (restart)
        from = 0;
    if (currFrame == 0 || !HoldsDeltas(mNumQuantBits))
        return;
    auto select = [&](auto add) {
        for (int m = 0; m < numDofMask; ++m)
            for (int k = 0; k < valuesPerIndex; ++k)
                add(dofMask[m] * valuesPerIndex + k);
    };
    auto place = [&](int d) -> float & { return currValues[d]; };
    AddSlotsAnyWidth(*this, from, currFrame, 0.0f, false, select, place);
}

void DeltaCompressedData::DecompressValuesIndexed(int prevFrame, int currFrame, const float *prevValues,
                                                  float *currValues, int valuesPerIndex,
                                                  const uint16_t *indices, float scale, int numDofMask,
                                                  const uint16_t *dofMask) const {
    if (currFrame == prevFrame)
        return;
    const DofInfo *info = GetDofInfo();
    int from = prevFrame;
    const bool restart = currFrame < prevFrame || currFrame == 0 || prevFrame == -1;
    for (int m = 0; m < numDofMask; ++m)
        for (int k = 0; k < valuesPerIndex; ++k) {
            const int d = dofMask[m] * valuesPerIndex + k;
            // prevValues is indexed by dof number here, not packed as in the unmasked form.
            currValues[indices[dofMask[m]] + k] = restart ? info[d].mStartValue : prevValues[d];
        }
    if (restart)
        from = 0;
    if (currFrame == 0 || !HoldsDeltas(mNumQuantBits))
        return;
    auto select = [&](auto add) {
        for (int m = 0; m < numDofMask; ++m)
            for (int k = 0; k < valuesPerIndex; ++k)
                add(dofMask[m] * valuesPerIndex + k);
    };
    // The mask lists groups; the place of dof d is its group's index.
    auto place = [&](int d) -> float & {
        return currValues[indices[d / valuesPerIndex] + d % valuesPerIndex];
    };
    AddSlotsAnyWidth(*this, from, currFrame, scale, true, select, place);
}

} // namespace QivGL4Anim
