/*
 * Implements the base object of the interface: its data block, name, scripts and message
 * responses, and the sorter that orders objects for drawing. Scripts animate values held in the
 * raw data block, each track having a base key plus delta keys. Setters therefore change both the
 * base keys of the scripts and the block itself, and mark the object dirty when the value really
 * differs. Making a script current rewrites the first delta of its move-to tracks from the block,
 * so the block has to hold the present values by then.
 */
#include "FEng/FEObject.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEMessageResponse.hpp"
#include "FEng/FEngine.hpp"
#include "Frontend/FERenderObject.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"

#include <cstring>

FEObjectCallback *FEObject::pDestructorCallback = nullptr;

FEObject::FEObject() : GUID(FEngine::SysGUID++) {}

// The copy gets a GUID of its own, and responses and events that named the source are redirected
// to it. The data block is filled first because selecting the current script at the end reads it.
FEObject::FEObject(const FEObject &src, bool bReference)
    : FEMinNode(), GUID(FEngine::SysGUID++), Type(src.Type), Flags(src.Flags),
      RenderContext(src.RenderContext), ResourceIndex(src.ResourceIndex), Handle(src.Handle),
      pHandle(src.pHandle) {
    SetDataSize(src.DataSize);
    if (pData && src.pData)
        std::memcpy(pData, src.pData, DataSize);
    SetName(src.pName);
    // SetName has just derived a hash from the text. The source's hash replaces it, which matters
    // for an object that has a hash but no name text.
    NameHash = src.NameHash;

    for (FEMessageResponse *r = src.GetFirstResponse(); r; r = r->GetNext()) {
        auto *copy = new FEMessageResponse();
        copy->MsgID = r->MsgID;
        copy->SetCount(r->Count);
        for (uint32_t i = 0; i < copy->Count; ++i) {
            FEResponse &e = copy->pResponseList[i];
            e = r->pResponseList[i];
            if (e.ResponseTarget == src.GUID)
                e.ResponseTarget = GUID;
            if (e.ResponseParam == src.GUID)
                e.ResponseParam = GUID;
        }
        Responses.AddTail(copy);
    }

    for (FEScript *s = src.GetFirstScript(); s; s = s->GetNext()) {
        auto *copy = new FEScript(*s, bReference);
        copy->ChainToID = s->ChainToID;
        for (int i = 0; i < copy->Events.Count; ++i)
            if (copy->Events.pEvent[i].Target == src.GUID)
                copy->Events.pEvent[i].Target = GUID;
        Scripts.AddTail(copy);
    }
    // Chains point into the copy's own scripts.
    for (FEScript *s = src.GetFirstScript(), *c = GetFirstScript(); s && c;
         s = s->GetNext(), c = c->GetNext())
        c->pChainTo = s->pChainTo ? FindScript(s->pChainTo->ID) : nullptr;
    if (src.pCurrentScript)
        SetCurrentScript(FindScript(src.pCurrentScript->ID));
}

FEObject::~FEObject() {
    // Called first, while the data, name, scripts and responses can still be read.
    if (pDestructorCallback)
        pDestructorCallback->Callback(this);
    ObjDataPool.Free(pData);
    pData = nullptr;
    DataSize = 0;
    bFree(pName);
    pName = nullptr;
    if (Cached) {
        Cached->Clear();
        delete Cached;
        Cached = nullptr;
    }
    pCurrentScript = nullptr;
    Scripts.Purge();
    Responses.Purge();
}

FEObject *FEObject::Clone(bool bReference) {
    return new FEObject(*this, bReference);
}

FEMessageResponse *FEObject::GetFirstResponse() const {
    return static_cast<FEMessageResponse *>(Responses.head);
}

// Old contents are discarded, not carried over. DataSize keeps the requested size, not the rounded
// one: 13 bytes take a 16-byte slot but DataSize stays 13. Above 0xFFFF, or when the pool has no
// block, the object ends with no data and size 0.
void FEObject::SetDataSize(uint32_t n) {
    ObjDataPool.Free(pData);
    // The block is read as 32-bit values (colours, vectors): its slots are
    // whole words, so every slot of the pool stays word-aligned.
    pData = n <= 0xFFFFu ? static_cast<unsigned char *>(ObjDataPool.Alloc((n + 3u) & ~3u)) : nullptr;
    DataSize = pData ? n : 0;
}

void FEObject::SetName(const char *text) {
    bFree(pName);
    pName = FEngStrDup(text);
    NameHash = pName ? FEHashUpper(pName) : 0xFFFFFFFFu;
}

FEScript *FEObject::FindScript(uint32_t id) const {
    for (FEScript *s = GetFirstScript(); s; s = s->GetNext())
        if (s->ID == id)
            return s;
    return nullptr;
}

FEMessageResponse *FEObject::FindResponse(uint32_t msgID) const {
    for (FEMessageResponse *r = GetFirstResponse(); r; r = r->GetNext())
        if (r->MsgID == msgID)
            return r;
    return nullptr;
}

void FEObject::AddScript(FEScript *script) {
    Scripts.AddTail(script);
}

void FEObject::AddResponse(FEMessageResponse *response) {
    Responses.AddTail(response);
}

// Leaves CurTime alone; SetScript is the one that rewinds. Null is allowed and leaves the object
// without a current script.
void FEObject::SetCurrentScript(FEScript *script) {
    pCurrentScript = script;
    if (script)
        SetupMoveToTracks();
}

// An unknown id changes nothing, and the current script stays.
void FEObject::SetScript(uint32_t id, bool bForce) {
    if (FEScript *s = FindScript(id))
        SetScript(s, bForce);
}

void FEObject::SetScript(FEScript *script, bool bForce) {
    // Without bForce, asking for the script that is already current lets it run on instead of
    // restarting it.
    if (!bForce && script == pCurrentScript)
        return;
    SetCurrentScript(script);
    if (script)
        script->CurTime = 0;
}

// The table counts in 32-bit words, so an entry of 7 means byte 28. An index outside the base
// tracks gives 0, which is also a valid offset.
uint32_t FEObject::GetDataOffset(int index) {
    if (index < 0 || index >= Num_BaseFETracks)
        return 0;
    return static_cast<uint32_t>(FETrackOffsets[index]) * 4u;
}

namespace {

bool Near(float a, float b) {
    return FEngAbs(a - b) <= 1e-6f;
}

bool NearColor(int32_t a, int32_t b) {
    // Widened to 64 bits because the difference of two 32-bit values can overflow. One step of
    // difference still counts as equal.
    int64_t d = static_cast<int64_t>(a) - b;
    return d >= -1 && d <= 1;
}

template <class T> T Add(const T &a, const T &b) {
    return a + b;
}
// A relative rotation turns the value by q after it.
FEQuaternion Add(const FEQuaternion &a, const FEQuaternion &q) {
    // Being a non-template, this overload is preferred to the one above for quaternions, which
    // combine by product and not by sum.
    return a * q;
}

// Yields zeros when the block is too short for the value. WriteData likewise skips the write, so
// objects with small blocks can share the setters.
template <class T> T ReadData(const FEObject *obj, uint32_t offset) {
    T v{};
    if (obj->DataHolds(offset, sizeof(T)))
        std::memcpy(&v, obj->pData + offset, sizeof(T));
    return v;
}

template <class T> void WriteData(FEObject *obj, uint32_t offset, const T &v) {
    if (obj->DataHolds(offset, sizeof(T)))
        std::memcpy(obj->pData + offset, &v, sizeof(T));
}

} // namespace

// Changes the track in every script, not just the current one, so the value survives a script
// change. A relative value is added to each base and to the block separately: with base 10, block
// 12 and value 5 they become 15 and 17.
template <class T> void FEObject::WriteTrackValue(FEKeyTrack_Indices index, const T &value, bool bRelative) {
    for (FEScript *s = GetFirstScript(); s; s = s->GetNext()) {
        FEKeyTrack *t = s->FindTrack(index);
        if (!t)
            continue;
        T base = bRelative ? Add(t->BaseKey.GetVal<T>(), value) : value;
        t->BaseKey.SetVal(base);
        t->InterpAction &= static_cast<uint8_t>(~FEKeyTrack_Written);
    }
    uint32_t offset = GetDataOffset(index);
    T now = bRelative ? Add(ReadData<T>(this, offset), value) : value;
    WriteData(this, offset, now);
}

void FEObject::SetTrackValue(FEKeyTrack_Indices index, const FEVector3 &value, bool bRelative) {
    WriteTrackValue(index, value, bRelative);
}

void FEObject::SetTrackValue(FEKeyTrack_Indices index, const FEColor &value, bool bRelative) {
    WriteTrackValue(index, value, bRelative);
}

void FEObject::SetTrackValue(FEKeyTrack_Indices index, const FEQuaternion &value, bool bRelative) {
    WriteTrackValue(index, value, bRelative);
}

namespace {
// A relative change is compared with zero, since an offset of zero moves nothing; an absolute one
// is compared with the value now in the block.
bool VectorChanges(const FEObject *obj, FEKeyTrack_Indices index, const FEVector3 &v, bool bRelative) {
    FEVector3 ref = bRelative ? FEVector3{0, 0, 0} : ReadData<FEVector3>(obj, FEObject::GetDataOffset(index));
    return !(Near(v.x, ref.x) && Near(v.y, ref.y) && Near(v.z, ref.z));
}
} // namespace

void FEObject::SetVector(FEKeyTrack_Indices index, const FEVector3 &v, bool bRelative) {
    if (Type >= FE_UserMin)
        return;
    // The comparison must come before SetTrackValue, which overwrites the value it reads. The
    // tracks are written even when nothing differs, because the bases of the scripts may not match
    // the block.
    if (VectorChanges(this, index, v, bRelative))
        Flags |= FF_DirtyCode;
    SetTrackValue(index, v, bRelative);
}

void FEObject::SetPosition(const FEVector3 &v, bool bRelative) {
    SetVector(FETrack_Position, v, bRelative);
}

void FEObject::SetSize(const FEVector3 &v, bool bRelative) {
    SetVector(FETrack_Size, v, bRelative);
}

void FEObject::SetColor(const FEColor &c, bool bRelative) {
    if (Type >= FE_UserMin)
        return;
    FEColor ref = bRelative ? FEColor(0, 0, 0, 0) : ReadData<FEColor>(this, GetDataOffset(FETrack_Color));
    if (!(NearColor(c.r, ref.r) && NearColor(c.g, ref.g) && NearColor(c.b, ref.b) && NearColor(c.a, ref.a)))
        Flags |= FF_DirtyCode;
    SetTrackValue(FETrack_Color, c, bRelative);
}

void FEObject::SetRotation(const FEQuaternion &q, bool bRelative) {
    if (Type >= FE_UserMin)
        return;
    // Rotations are marked dirty without a comparison, unlike vectors and colours.
    Flags |= FF_DirtyCode;
    SetTrackValue(FETrack_Rotation, q, bRelative);
}

// Makes move-to tracks start from where the object is now. The first delta becomes the present
// value minus the base: with 30 in the block and a base of 10 it is 20, so base plus delta gives
// 30 again.
void FEObject::SetupMoveToTracks() {
    FEScript *s = pCurrentScript;
    if (!s)
        return;
    for (uint32_t i = 0; i < s->TrackCount; ++i) {
        FEKeyTrack &t = s->pTracks[i];
        // Done for every track, before the tests below pass over those that are not move-to.
        t.InterpAction &= static_cast<uint8_t>(~FEKeyTrack_Written);
        if (t.InterpType != IT_MoveToLinear && t.InterpType != IT_MoveToSpline)
            continue;
        if (!t.HasDeltaKeys() || !t.FitsIn(DataSize))
            continue;
        // The first key is about to change: it must be this track's own.
        t.OwnDeltaKeys();
        FEKeyNode *first = t.GetFirstDeltaKey();
        uint32_t offset = static_cast<uint32_t>(t.LongOffset) * 4u;
        const FEKeyNode &base = t.BaseKey;
        switch (t.ParamType) {
        case PT_Int:
            first->SetVal(FEWrapSub(ReadData<int32_t>(this, offset), base.GetVal<int32_t>()));
            break;
        case PT_Float:
            first->SetVal(ReadData<float>(this, offset) - base.GetVal<float>());
            break;
        case PT_Vector2:
            first->SetVal(ReadData<FEVector2>(this, offset) - base.GetVal<FEVector2>());
            break;
        case PT_Vector3:
            first->SetVal(ReadData<FEVector3>(this, offset) - base.GetVal<FEVector3>());
            break;
        case PT_Quaternion:
            // The quaternion form of a difference: for a unit base, this delta times the base
            // gives back the present rotation.
            first->SetVal(ReadData<FEQuaternion>(this, offset) * FEConjugate(base.GetVal<FEQuaternion>()));
            break;
        case PT_Color:
            first->SetVal(ReadData<FEColor>(this, offset) - base.GetVal<FEColor>());
            break;
        default:
            break;
        }
    }
}

// ---- depth sorter ----

template <int N> bool FEObjectSorter<N>::AddObject(FEObject *obj, uint32_t key) {
    // When the list is full the object is refused and the overflow flag set each time, but the
    // warning is printed once per sorter.
    if (mulNumObjects >= static_cast<uint32_t>(N)) {
        mbOverflowed = true;
        if (!mbOverflowReported) {
            mbOverflowReported = true;
            EnableReleasePrintf = 1;
            bReleasePrintf("WARNING: more than %d objects to draw in one package; the rest are not drawn\n",
                           N);
        }
        return false;
    }
    mastFinalList[mulNumObjects++] = {obj, key};
    return true;
}

// A radix sort by ascending key, one byte per pass from the lowest up. Each pass keeps the order
// of equal digits, which preserves the work of earlier passes and leaves objects with equal keys
// in the order they were added.
template <int N> void FEObjectSorter<N>::SortObjects() {
    uint32_t n = mulNumObjects;
    if (n < 2)
        return;
    // All four histograms can be taken in one sweep, because reordering the entries does not
    // change how often a digit occurs.
    uint32_t counts[4][256] = {};
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t k = mastFinalList[i].uSortKey;
        counts[0][k & 0xFF] += 1;
        counts[1][(k >> 8) & 0xFF] += 1;
        counts[2][(k >> 16) & 0xFF] += 1;
        counts[3][k >> 24] += 1;
    }
    FEObjectListEntry *from = mastFinalList;
    FEObjectListEntry *to = mastScratchList;
    for (int pass = 0; pass < 4; ++pass) {
        uint32_t *c = counts[pass];
        int shift = pass * 8;
        // A digit that every key shares moves nothing.
        if (c[(from[0].uSortKey >> shift) & 0xFF] == n)
            continue;
        // Turns counts into first positions: counts 2, 0, 3 become 0, 2, 2. The loop after it
        // advances a position with each entry placed.
        uint32_t start = 0;
        for (int d = 0; d < 256; ++d) {
            uint32_t k = c[d];
            c[d] = start;
            start += k;
        }
        for (uint32_t i = 0; i < n; ++i)
            to[c[(from[i].uSortKey >> shift) & 0xFF]++] = from[i];
        FEObjectListEntry *t = from;
        from = to;
        to = t;
    }
    // After an odd number of passes that moved entries, the result lies in the scratch list and is
    // copied back.
    if (from != mastFinalList)
        std::memcpy(mastFinalList, from, n * sizeof(FEObjectListEntry));
}

// The member templates are defined in this file, so a sorter of another size needs its own line
// here to link.
template class FEObjectSorter<1024>;
