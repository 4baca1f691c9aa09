#pragma once
// Engine objects: everything an interface package shows. Each carries a
// data block of animated values whose layout key tracks address by word
// offset, its key-frame scripts (one current) and its message responses.
// Objects refer to each other by 32-bit GUIDs only.

#include "FEng/FEList.hpp"
#include "FEng/FEMath.hpp"
#include "FEng/FEObjectTables.hpp"
#include "FEng/FEScript.hpp"
#include "FEng/FETypeLib.hpp"

#include <cstddef>
#include <cstdint>

class FEMessageResponse;
class FERenderObject;
class FEObject;

// The data block. Package files address it by word offsets, so the byte
// layout is fixed.
struct FEObjData {
    FEColor Col;
    FEVector3 Pivot;
    FEVector3 Pos;
    FEQuaternion Rot;
    FEVector3 Size;
};
struct FEModelData : FEObjData {};
struct FEImageData : FEObjData {
    FEVector2 UpperLeft;
    FEVector2 LowerRight;
};
struct FEAnimImageData : FEImageData {
    int32_t FrameNum;
};
struct FEColoredImageData : FEImageData {
    FEColor VertexColors[4];
};
struct FEMultiImageData : FEImageData {
    FEVector2 TopLeftUV[3];
    FEVector2 BottomRightUV[3];
    FEVector3 PivotRot;
};

static_assert(sizeof(FEObjData) == 68 && sizeof(FEModelData) == 68);
static_assert(sizeof(FEImageData) == 84 && sizeof(FEAnimImageData) == 88);
static_assert(sizeof(FEColoredImageData) == 148 && sizeof(FEMultiImageData) == 144);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(FEObjData, Col) == 0 && offsetof(FEObjData, Pivot) == 16 &&
              offsetof(FEObjData, Pos) == 28);
static_assert(offsetof(FEObjData, Rot) == 40 && offsetof(FEObjData, Size) == 56);
static_assert(offsetof(FEImageData, UpperLeft) == 68 && offsetof(FEImageData, LowerRight) == 76);
static_assert(offsetof(FEAnimImageData, FrameNum) == 84);
static_assert(offsetof(FEColoredImageData, VertexColors) == 84);
static_assert(offsetof(FEColoredImageData, VertexColors[1]) == 100);
static_assert(offsetof(FEColoredImageData, VertexColors[2]) == 116);
static_assert(offsetof(FEColoredImageData, VertexColors[3]) == 132);
static_assert(offsetof(FEMultiImageData, TopLeftUV) == 84 &&
              offsetof(FEMultiImageData, BottomRightUV) == 108);
static_assert(offsetof(FEMultiImageData, PivotRot) == 132);
#pragma GCC diagnostic pop

// The visitor of every traversal: false stops it.
class FEObjectCallback {
public:
    virtual ~FEObjectCallback() {}
    virtual bool Callback(FEObject *obj) = 0;
};

class FEObject : public FEMinNode {
public:
    // Called with each object being destroyed, before anything is released.
    static FEObjectCallback *pDestructorCallback;

    uint32_t GUID;
    uint32_t NameHash = 0;
    char *pName = nullptr;
    uint32_t Type = FE_None;
    uint32_t Flags = 0;
    uint16_t RenderContext = 0;
    uint16_t ResourceIndex = 0;
    uint32_t Handle = 0;
    // The connected resource's pointer-sized handle (a movie-name block).
    void *pHandle = nullptr;
    uint32_t UserParam = 0;
    void *pUserParam = nullptr;
    unsigned char *pData = nullptr;
    uint32_t DataSize = 0;
    FEMinList Responses;
    FEMinList Scripts;
    FEScript *pCurrentScript = nullptr;
    FERenderObject *Cached = nullptr;

    FEObject();
    FEObject(const FEObject &src, bool bReference);
    FEObject(const FEObject &) = delete;
    FEObject &operator=(const FEObject &) = delete;
    ~FEObject() override;
    virtual FEObject *Clone(bool bReference);

    void SetDataSize(uint32_t n);
    void SetName(const char *text);
    FEScript *FindScript(uint32_t id) const;
    FEMessageResponse *FindResponse(uint32_t msgID) const;
    void AddScript(FEScript *script);
    void AddResponse(FEMessageResponse *response);
    void SetCurrentScript(FEScript *script);
    void SetScript(uint32_t id, bool bForce);
    void SetScript(FEScript *script, bool bForce);

    void SetPosition(const FEVector3 &v, bool bRelative);
    void SetSize(const FEVector3 &v, bool bRelative);
    void SetColor(const FEColor &c, bool bRelative);
    void SetRotation(const FEQuaternion &q, bool bRelative);
    void SetTrackValue(FEKeyTrack_Indices index, const FEVector3 &value, bool bRelative);
    void SetTrackValue(FEKeyTrack_Indices index, const FEColor &value, bool bRelative);
    void SetTrackValue(FEKeyTrack_Indices index, const FEQuaternion &value, bool bRelative);
    // Byte offset in the data block of the field a track index animates.
    static uint32_t GetDataOffset(int index);
    // Move-to tracks of the current script start from the current values.
    void SetupMoveToTracks();

    // The data block as its common fields; null when it is too small.
    FEObjData *GetObjData() const {
        return DataSize >= sizeof(FEObjData) ? reinterpret_cast<FEObjData *>(pData) : nullptr;
    }
    // Whether size bytes at offset lie inside the data block.
    bool DataHolds(uint32_t offset, uint32_t size) const {
        return pData && offset <= DataSize && size <= DataSize - offset;
    }
    bool IsGroup() const { return Type == FE_Group; }
    FEScript *GetFirstScript() const { return static_cast<FEScript *>(Scripts.head); }
    FEMessageResponse *GetFirstResponse() const;
    FEObject *GetNext() const { return static_cast<FEObject *>(next); }

private:
    void SetVector(FEKeyTrack_Indices index, const FEVector3 &v, bool bRelative);
    template <class T> void WriteTrackValue(FEKeyTrack_Indices index, const T &value, bool bRelative);
};

class FEImage : public FEObject {
public:
    uint32_t ImageFlags = 0;

    FEImage() { Type = FE_Image; }
    FEImage(const FEImage &src, bool bReference) : FEObject(src, bReference), ImageFlags(src.ImageFlags) {}
    FEObject *Clone(bool bReference) override { return new FEImage(*this, bReference); }
};

class FEModel : public FEObject {
public:
    FEModel() { Type = FE_Model; }
    FEModel(const FEModel &src, bool bReference) : FEObject(src, bReference) {}
    FEObject *Clone(bool bReference) override { return new FEModel(*this, bReference); }
};

class FEMovie : public FEObject {
public:
    uint32_t CurTime = 0; // elapsed ticks

    FEMovie() { Type = FE_Movie; }
    FEMovie(const FEMovie &src, bool bReference) : FEObject(src, bReference), CurTime(src.CurTime) {}
    FEObject *Clone(bool bReference) override { return new FEMovie(*this, bReference); }
};

class FEColoredImage : public FEImage {
public:
    FEColoredImage() { Type = FE_ColoredImage; }
    FEColoredImage(const FEColoredImage &src, bool bReference) : FEImage(src, bReference) {}
    FEObject *Clone(bool bReference) override { return new FEColoredImage(*this, bReference); }
};

class FEAnimImage : public FEImage {
public:
    FEAnimImage() { Type = FE_AnimImage; }
    FEAnimImage(const FEAnimImage &src, bool bReference) : FEImage(src, bReference) {}
    FEObject *Clone(bool bReference) override { return new FEAnimImage(*this, bReference); }
};

class FESimpleImage : public FEObject {
public:
    FESimpleImage() { Type = FE_SimpleImage; }
    FESimpleImage(const FESimpleImage &src, bool bReference) : FEObject(src, bReference) {}
    FEObject *Clone(bool bReference) override { return new FESimpleImage(*this, bReference); }
};

class FEMultiImage : public FEImage {
public:
    uint32_t hTexture[3] = {0, 0, 0};
    uint32_t TextureFlags[3] = {1, 1, 1};

    FEMultiImage() { Type = FE_MultiImage; }
    FEMultiImage(const FEMultiImage &src, bool bReference) : FEImage(src, bReference) {
        for (int i = 0; i < 3; ++i) {
            hTexture[i] = src.hTexture[i];
            TextureFlags[i] = src.TextureFlags[i];
        }
    }
    FEObject *Clone(bool bReference) override { return new FEMultiImage(*this, bReference); }

    // The texture handle of layer 0-2; -1 beyond.
    uint32_t GetTexture(int layer) const { return layer >= 0 && layer < 3 ? hTexture[layer] : 0xFFFFFFFFu; }
    // A layer's mask corners in the data block; a layer of 3 or more, or a
    // block too small for them, is left alone.
    void SetUVs(int layer, const FEVector2 &ul, const FEVector2 &lr) {
        if (FEMultiImageData *d = MultiData(layer)) {
            d->TopLeftUV[layer] = ul;
            d->BottomRightUV[layer] = lr;
        }
    }
    void GetUVs(int layer, FEVector2 &ul, FEVector2 &lr) const {
        if (const FEMultiImageData *d = MultiData(layer)) {
            ul = d->TopLeftUV[layer];
            lr = d->BottomRightUV[layer];
        }
    }

private:
    FEMultiImageData *MultiData(int layer) const {
        return layer >= 0 && layer < 3 && DataSize >= sizeof(FEMultiImageData)
                   ? reinterpret_cast<FEMultiImageData *>(pData)
                   : nullptr;
    }
};

struct FEObjectListEntry {
    FEObject *pObj;
    uint32_t uSortKey;
};

// Orders the drawable objects of one package by depth without comparisons
// or heap memory: a stable radix sort of 8-bit digits, lowest first.
template <int N> class FEObjectSorter {
public:
    uint32_t mulNumObjects = 0;
    FEObjectListEntry mastFinalList[N];
    FEObjectListEntry mastScratchList[N];

    void Reset() {
        if (!mbOverflowed)
            mbOverflowReported = false;
        mbOverflowed = false;
        mulNumObjects = 0;
    }
    // An entry past the capacity is refused; the first refusal of a run of
    // overfull fills prints one warning.
    bool AddObject(FEObject *obj, uint32_t key);
    void SortObjects();
    uint32_t GetNumObjects() const { return mulNumObjects; }
    const FEObjectListEntry &GetEntry(uint32_t i) const { return mastFinalList[i]; }

private:
    bool mbOverflowed = false;
    bool mbOverflowReported = false;
};

extern template class FEObjectSorter<1024>;
