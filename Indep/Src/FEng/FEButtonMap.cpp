/*
 * Chooses the button that a push in a direction leads to by scoring the entries of an array of
 * object pointers. GetButtonFrom gets screen positions from ComputeButtonLocation, weighs distance
 * against angle, and repeats the search from shifted origins for the wrap modes. SetCount must run
 * before buttons are stored, as it replaces the array with null entries.
 */
#include "FEng/FEButtonMap.hpp"

#include "FEng/FEGameInterface.hpp"
#include "Nokra/bMemory.hpp"

#include <cstring>

FEButtonMap::~FEButtonMap() {
    bFree(pList);
}

void FEButtonMap::SetCount(uint32_t n) {
    bFree(pList);
    pList = nullptr;
    Count = 0;
    if (n == 0)
        return;
    pList = static_cast<FEObject **>(FEngMalloc(n * static_cast<uint32_t>(sizeof(FEObject *))));
    if (!pList)
        return;
    std::memset(pList, 0, n * sizeof(FEObject *));
    // Set last, so after a failed allocation Count stays 0 and the index checks refuse access.
    Count = n;
}

void FEButtonMap::ComputeButtonLocation(FEObject *obj, FEGameInterface *host, FEVector2 &out) {
    const FEObjData *data = obj->GetObjData();
    if (!data) {
        out = {0.0f, 0.0f};
        return;
    }
    // This untransformed position stands when there is no host or context, or the transform fails.
    out = {data->Pos.x, data->Pos.y};
    FEMatrix4 m;
    if (!host || obj->RenderContext == 0 || !host->GetContextTransform(obj->RenderContext, m))
        return;
    FEVector3 p;
    FEMultMatrix(&p, &m, &data->Pos);
    out = {p.x, p.y};
}

FEObject *FEButtonMap::GetButtonFrom(FEObject *from, int direction, FEGameInterface *host,
                                     FEButtonWrapMode wrap) const {
    if (!from || direction < 0 || direction > 7)
        return nullptr;
    FEVector2 origin;
    ComputeButtonLocation(from, host, origin);
    const float *dir = DirectionVectors[direction];
    float best = 1e30f;
    FEObject *bestButton = nullptr;
    for (int pass = 0; pass < 5; ++pass) {
        if (pass > 0 && !(PassWrapMode[pass] & wrap))
            continue;
        float ox = origin.x + PassOffsets[pass][0];
        float oy = origin.y + PassOffsets[pass][1];
        for (uint32_t i = 0; i < Count; ++i) {
            FEObject *b = pList[i];
            if (!b || b == from || (b->Flags & FF_IgnoreButton))
                continue;
            FEVector2 at;
            ComputeButtonLocation(b, host, at);
            float dx = at.x - ox, dy = at.y - oy;
            float dist = FEngSqrt(dx * dx + dy * dy);
            if (dist < 0.0001f)
                continue;
            float a = (dx / dist) * dir[0] + (dy / dist) * dir[1];
            // Squaring only non-negative values keeps buttons behind the origin from passing as
            // good matches.
            float s = a >= 0.0f ? a * a : a;
            // At 45 degrees s is 0.5, so a button 100 away scores 200; 1500 marks a miss, which
            // the final test rejects.
            float score = s >= 0.25f ? dist + (1.0f - s) * 200.0f : 1500.0f;
            if (score < best) {
                best = score;
                bestButton = b;
            }
        }
    }
    return best < 1500.0f ? bestButton : nullptr;
}
