#pragma once
// The object type library: the data block of each object kind as a list of
// typed fields, which fixes its layout, the track types of its scripts and
// each field's default. Also the engine's colour value.

#include "FEng/FEList.hpp"
#include "FEng/FEMath.hpp"
#include "FEng/FEObjectTables.hpp"
#include "FEng/FETypeLibTable.hpp"

#include <cstdint>

class FEGameInterface;
class FEObject;
class FEScript;

// Integer sums of values that come from package files wrap instead of
// overflowing.
constexpr int32_t FEWrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t FEWrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Four signed channels, normally 0-255; packed 0xAARRGGBB.
struct FEColor {
    int32_t b, g, r, a;

    FEColor() = default;
    constexpr FEColor(int32_t b_, int32_t g_, int32_t r_, int32_t a_) : b(b_), g(g_), r(r_), a(a_) {}
    constexpr explicit FEColor(uint32_t packed)
        : b(static_cast<int32_t>(packed & 0xFF)), g(static_cast<int32_t>((packed >> 8) & 0xFF)),
          r(static_cast<int32_t>((packed >> 16) & 0xFF)), a(static_cast<int32_t>(packed >> 24)) {}

    // Each channel clamped to 0-255.
    constexpr operator uint32_t() const {
        return (Clamp(a) << 24) | (Clamp(r) << 16) | (Clamp(g) << 8) | Clamp(b);
    }
    FEColor &operator+=(const FEColor &c) { return *this = *this + c; }
    // No clamping: key deltas may be negative.
    constexpr FEColor operator-(const FEColor &c) const {
        return {FEWrapSub(b, c.b), FEWrapSub(g, c.g), FEWrapSub(r, c.r), FEWrapSub(a, c.a)};
    }
    constexpr FEColor operator+(const FEColor &c) const {
        return {FEWrapAdd(b, c.b), FEWrapAdd(g, c.g), FEWrapAdd(r, c.r), FEWrapAdd(a, c.a)};
    }

private:
    static constexpr uint32_t Clamp(int32_t v) {
        return v < 0 ? 0u : v > 255 ? 255u : static_cast<uint32_t>(v);
    }
};
static_assert(sizeof(FEColor) == 16);

class FEFieldNode : public FENode {
public:
    int32_t Type = 0;
    uint32_t Size = 0;
    uint32_t Offset = 0;
    bool showInUI = true;
    unsigned char *pDefault = nullptr;

    ~FEFieldNode() override;
    void SetDefault(const void *value);
    void GetDefault(void *out) const;
    FEFieldNode *GetNext() const { return static_cast<FEFieldNode *>(next); }
};

class FETypeNode : public FENode {
public:
    FEList Fields;
    uint32_t TypeID = 0;

    FEFieldNode *AddField(const char *name, int type);
    void AppendField(FEFieldNode *field);
    void UpdateOffsets();
    uint32_t GetTypeSize() const;
    FEFieldNode *GetField(const char *name) const;
    FEFieldNode *GetFirstField() const { return static_cast<FEFieldNode *>(Fields.head); }
    FETypeNode *GetNext() const { return static_cast<FETypeNode *>(next); }
};

class FETypeLib {
public:
    FEList List;
    bool bAutoCreateHideScripts = false;

    bool Startup();
    void AddType(FETypeNode *type) { List.AddTail(type); }
    FETypeNode *FindType(unsigned int id) const;

    FETypeNode *CreateBaseObjectType(const char *name);
    FETypeNode *CreateImageObjectType(const char *name);
    FETypeNode *CreateMultiImageObjectType(const char *name);

    FEScript *CreateObjectScript(FETypeNode *type);
    FEObject *CreateFEObject(FETypeNode *type, bool bCreateScripts);
};

// An empty object of a kind: image, string, list, group, code list (filled
// by renderer), movie and the image kinds by their classes, a model as an
// FEModel, anything else a plain object; null for FE_None.
FEObject *FECreateObject(unsigned int type, FEGameInterface *renderer);

// The interpolation of a new track, by FEParamType.
constexpr FEInterpMethod FEKeyInterpDefault[7] = {IT_None,   IT_Linear, IT_Linear, IT_Linear,
                                                  IT_Linear, IT_Linear, IT_Linear};
