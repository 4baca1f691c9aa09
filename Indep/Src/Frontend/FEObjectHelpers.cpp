/*
 * Reads and changes the place, size, colour, script, texture and text of UI objects. Calls that
 * name a package and a hash mostly resolve them through FindObject and pass the pointer on to an
 * overload, which checks for null and for the object's type; the button calls look the package up
 * in FEPackageManager instead. Geometry differs by type: a textured rectangle is centred on its
 * position, a string is measured with its font, and a group is the union of its children. Setters
 * mostly mark the object dirty when they change it. Shared state is the formatting buffer, the
 * table of last buttons and the hook for failed look-ups.
 */
#include "Frontend/FEObjectHelpers.hpp"

#include "FEng/FEGroup.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEPackage.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEPackageManager.hpp"
#include "Frontend/FEngFont.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Lumivex/Texture.hpp"
#include "Nokra/bMatrix.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"

#include <cmath>
#include <cstring>

ScreenButtonData gScreenButtonData;

namespace {

constexpr uint32_t kDirtyAll = FF_Dirty | FF_DirtyCode;
// Shared by every formatted print: the text is valid only until the next one, and DoFEngPrintf may
// shorten it in place.
char FEPrintf_Buffer[FE::String::kPrintfBufferSize];

bool IsTexturedRect(const FEObject *obj) {
    return obj->Type == FE_Image || obj->Type == FE_Movie || obj->Type == FE_ColoredImage ||
           obj->Type == FE_MultiImage;
}

// Sizes may be negative. Half extents built from the absolute value keep the left edge left of the
// right one, so -64 counts as 64.
FEVector2 AbsSize(const FEObjData *d) {
    return {std::fabs(d->Size.x), std::fabs(d->Size.y)};
}

// Moves an object in the plane and keeps its depth, since SetPosition wants all three coordinates.
void SetPos2(FEObject *obj, float x, float y) {
    const FEObjData *d = obj->GetObjData();
    if (d)
        obj->SetPosition({x, y, d->Pos.z}, false);
}

// Texture width and height of an object's handle; false when unknown.
bool TextureSize(const FEObject *obj, float &w, float &h) {
    const TextureInfo *info = GetTextureInfo(obj->Handle, 1, 0);
    if (!info)
        return false;
    w = static_cast<float>(info->Width);
    h = static_cast<float>(info->Height);
    return true;
}

// The text a string shows: its language text unless set directly.
constexpr int kTextChars = 1024;
void StringText(const FEString *s, short *out, bool ownOnly) {
    out[0] = 0;
    // The language text is used only if the caller allows it, the string is not marked as game
    // text, it has a label and the look-up yields something. Otherwise the string's own text is
    // copied, cut to 1023 characters; with no own text the result is empty.
    if (!ownOnly && !(s->Flags & FEString::FF_GameText) && s->LabelHash != 0xFFFFFFFFu &&
        Localize::GetLocalizedWideString(out, kTextChars, s->LabelHash) > 0)
        return;
    int n = 0;
    if (const short *own = s->GetString())
        for (; n < kTextChars - 1 && own[n]; ++n)
            out[n] = own[n];
    out[n] = 0;
}

// Text extent of a string; false without its font.
bool TextExtent(const FEString *s, bool ownOnly, bool wrapFlags, FEVector2 &extent, FEVector2 &offset) {
    const FEngFont *font = FindFont(s->Handle);
    const FEObjData *d = s->GetObjData();
    if (!font || !d)
        return false;
    short text[kTextChars];
    StringText(s, text, ownOnly);
    // A string's Size is a scale on the font's measure: text 200 wide with Size.x 0.5 comes out
    // 100 wide. wrapFlags changes only the height, by letting the string's flags and MaxWidth take
    // part in the measuring.
    const float w = d->Size.x * font->GetTextWidth(text, 0);
    const float h = wrapFlags ? d->Size.y * font->GetTextHeight(text, s->Leading, s->Flags, s->MaxWidth,
                                                                (s->Format & 0x10) != 0)
                              : d->Size.y * font->GetTextHeight(text, s->Leading, 0, 0, false);
    extent = {w, h};
    // The offset leads from the string's position to the corner of its text and depends on the
    // alignment in Format, so callers add it to Pos to get the corner.
    offset = {FEngFont::CalculateXOffset(s->Format, w), FEngFont::CalculateYOffset(s->Format, h)};
    return true;
}

FEPackage *ManagerPackage(const char *package) {
    return package && FEPackageManager::mInstance ? FEPackageManager::mInstance->FindPackage(package)
                                                  : nullptr;
}

// The loop does not stop at the first match: when several buttons share a hash, the last one in
// the map wins.
FEObject *LastButtonWithHash(FEPackage *pkg, unsigned int hash) {
    if (!pkg)
        return nullptr;
    FEObject *found = nullptr;
    for (uint32_t i = 0; i < pkg->ButtonMap.Count; ++i)
        if (FEObject *b = pkg->ButtonMap.GetButton(i); b && b->NameHash == hash)
            found = b;
    return found;
}

} // namespace

namespace FE {
namespace Object {

namespace {
// Told of look-ups that fail; null, the starting value, means nobody listens.
MissedLookupWatch sMissedLookupWatch = nullptr;
} // namespace

void SetMissedLookupWatch(MissedLookupWatch watch) {
    sMissedLookupWatch = watch;
}

FEObject *FindObject(const char *package, unsigned int hash) {
    if (!package || !cFEng::mInstance)
        return nullptr;
    FEPackage *pkg = cFEng::mInstance->FindPackage(package);
    FEObject *obj = pkg ? pkg->FindObjectByHash(hash) : nullptr;
    // Only a missing object in a package that exists is reported. An unknown package or an absent
    // engine gives null without a report. The last argument is the script ID, 0 here because no
    // script was asked for.
    if (pkg && !obj && sMissedLookupWatch)
        sMissedLookupWatch(package, hash, 0);
    return obj;
}

FEGroup *FindGroup(const char *package, unsigned int hash) {
    FEObject *obj = FindObject(package, hash);
    // The type is checked before the cast, so a hash that names something other than a group gives
    // null, and the watch is not told.
    return obj && obj->IsGroup() ? static_cast<FEGroup *>(obj) : nullptr;
}

void SetVisibility(FEObject *obj, bool visible) {
    if (!obj)
        return;
    // Bit 0 of Flags means hidden. The old value is kept so that setting the state an object
    // already has does not mark it dirty and cause needless work.
    const uint32_t old = obj->Flags;
    if (visible)
        obj->Flags &= ~1u;
    else
        obj->Flags |= 1u;
    if (obj->Flags != old)
        obj->Flags |= kDirtyAll;
}

void SetVisible(const char *package, unsigned int hash) {
    SetVisible(FindObject(package, hash));
}
void SetInvisible(const char *package, unsigned int hash) {
    SetInvisible(FindObject(package, hash));
}

void SetScript(FEObject *obj, unsigned int id, bool restart) {
    FEScript *script = obj ? obj->FindScript(id) : nullptr;
    // An unknown script leaves the current one in place. The watch gets a null package, as only
    // the object is known here; a null object is not reported, since a failed FindObject has
    // already had its chance to do so.
    if (!script) {
        if (obj && sMissedLookupWatch)
            sMissedLookupWatch(nullptr, obj->NameHash, id);
        return;
    }
    obj->SetScript(script, false);
    // Rewinds the script itself, after it has become the current one. Without restart, CurTime is
    // not touched here.
    if (restart)
        script->CurTime = 0;
}
void SetScript(const char *package, unsigned int hash, unsigned int id, bool restart) {
    SetScript(FindObject(package, hash), id, restart);
}
FEScript *GetScript(FEObject *obj, unsigned int id) {
    return obj ? obj->FindScript(id) : nullptr;
}
FEScript *GetScript(const char *package, unsigned int hash, unsigned int id) {
    return GetScript(FindObject(package, hash), id);
}
bool IsScriptSet(FEObject *obj, unsigned int id) {
    return obj && obj->pCurrentScript && obj->pCurrentScript->ID == id;
}
bool IsScriptSet(const char *package, unsigned int hash, unsigned int id) {
    return IsScriptSet(FindObject(package, hash), id);
}
bool IsScriptRunning(FEObject *obj, unsigned int id) {
    // The last tick still counts as running: with Length 100 a CurTime of 100 gives true and 101
    // gives false. Both sides are widened to signed 64 bits so that the comparison does not depend
    // on their own signedness.
    return IsScriptSet(obj, id) && static_cast<int64_t>(obj->pCurrentScript->Length) >=
                                       static_cast<int64_t>(obj->pCurrentScript->CurTime);
}

namespace {

// A group's corner: the least (or greatest) of its children's corners, each
// taken by `corner`, offset by the group's position; the position alone
// without children.
void GroupCorner(FEGroup *group, void (*corner)(FEObject *, float &, float &), bool least, const FEObjData *d,
                 float &x, float &y) {
    float ex = 0.0f, ey = 0.0f;
    // The first child sets the corner whatever its value. Comparing against the initial 0 instead
    // would give 0 as the least of 30 and 50.
    bool first = true;
    for (FEObject *child = group->GetFirstChild(); child; child = child->GetNext()) {
        // The corner functions leave their outputs alone when they cannot measure, so these start
        // at 0 rather than undefined; such a child then counts as lying at the group's origin.
        float cx = 0.0f, cy = 0.0f;
        corner(child, cx, cy);
        if (first || (least ? cx < ex : cx > ex))
            ex = cx;
        if (first || (least ? cy < ey : cy > ey))
            ey = cy;
        first = false;
    }
    x = ex + d->Pos.x;
    y = ey + d->Pos.y;
}

} // namespace

// The corner is in the space of the object's parent. Without data, or for a string without its
// font, x and y keep what the caller put there, so callers should set them first.
void GetTopLeft(FEObject *obj, float &x, float &y) {
    const FEObjData *d = obj ? obj->GetObjData() : nullptr;
    if (!d)
        return;
    if (IsTexturedRect(obj)) {
        const FEVector2 s = AbsSize(d);
        // Pos is the centre of a textured rectangle: at 100 with a width of 40 its left edge is
        // 80.
        x = d->Pos.x - s.x * 0.5f;
        y = d->Pos.y - s.y * 0.5f;
    } else if (obj->Type == FE_String) {
        FEVector2 ext, off;
        if (TextExtent(static_cast<FEString *>(obj), false, true, ext, off)) {
            x = d->Pos.x + off.x;
            y = d->Pos.y + off.y;
        }
    } else if (obj->IsGroup()) {
        // Passes this very function as the corner getter, so nested groups are resolved by
        // recursion, each level adding its own position.
        GroupCorner(static_cast<FEGroup *>(obj), GetTopLeft, true, d, x, y);
    } else {
        x = d->Pos.x;
        y = d->Pos.y;
    }
}

// The counterpart of GetTopLeft, with the same rule that x and y stay untouched when nothing can
// be measured. A group takes the greatest of its children's corners.
void GetBottomRight(FEObject *obj, float &x, float &y) {
    const FEObjData *d = obj ? obj->GetObjData() : nullptr;
    if (!d)
        return;
    if (IsTexturedRect(obj)) {
        const FEVector2 s = AbsSize(d);
        x = d->Pos.x + s.x * 0.5f;
        y = d->Pos.y + s.y * 0.5f;
    } else if (obj->Type == FE_String) {
        FEVector2 ext, off;
        if (TextExtent(static_cast<FEString *>(obj), false, false, ext, off)) {
            x = d->Pos.x + off.x + ext.x;
            y = d->Pos.y + off.y + ext.y;
        }
    } else if (obj->IsGroup()) {
        GroupCorner(static_cast<FEGroup *>(obj), GetBottomRight, false, d, x, y);
    } else {
        x = d->Pos.x;
        y = d->Pos.y;
    }
}

// Only a string needs measuring, because its alignment can put the text to one side of Pos. For
// every other type, groups included, the answer is Pos itself and not the middle of the children.
void GetCenter(FEObject *obj, float &x, float &y) {
    const FEObjData *d = obj ? obj->GetObjData() : nullptr;
    if (!d)
        return;
    if (obj->Type == FE_String) {
        FEVector2 ext, off;
        if (TextExtent(static_cast<FEString *>(obj), false, false, ext, off)) {
            x = d->Pos.x + off.x + ext.x * 0.5f;
            y = d->Pos.y + off.y + ext.y * 0.5f;
        }
        return;
    }
    x = d->Pos.x;
    y = d->Pos.y;
}

void SetTopLeft(FEObject *obj, float x, float y) {
    const FEObjData *d = obj ? obj->GetObjData() : nullptr;
    if (!d)
        return;
    if (obj->Type == FE_String) {
        FEVector2 ext, off;
        // Solves GetTopLeft's sum for the position: the corner is Pos plus offset, so Pos is the
        // wanted corner minus the offset. The measure uses the string's own text and does not look
        // up its label.
        if (TextExtent(static_cast<FEString *>(obj), true, false, ext, off))
            SetPos2(obj, x - off.x, y - off.y);
        else
            SetPos2(obj, d->Pos.x, d->Pos.y);
    } else if (obj->IsGroup()) {
        // A group is moved by the distance between its present corner and the wanted one: at Pos
        // 100 with its corner at 30, a wanted 50 moves it to 120. The children keep their
        // positions within the group.
        float cx = d->Pos.x, cy = d->Pos.y;
        GetTopLeft(obj, cx, cy);
        SetPos2(obj, d->Pos.x + (x - cx), d->Pos.y + (y - cy));
    } else {
        const FEVector2 s = AbsSize(d);
        SetPos2(obj, x + s.x * 0.5f, y + s.y * 0.5f);
    }
}

void SetBottomRight(FEObject *obj, float x, float y) {
    const FEObjData *d = obj ? obj->GetObjData() : nullptr;
    if (!d)
        return;
    if (obj->IsGroup()) {
        // Seeded with Pos because GetBottomRight may leave its outputs unset; the shift is then
        // worked out as in SetTopLeft.
        float cx = d->Pos.x, cy = d->Pos.y;
        GetBottomRight(obj, cx, cy);
        SetPos2(obj, d->Pos.x + (x - cx), d->Pos.y + (y - cy));
    } else {
        const FEVector2 s = AbsSize(d);
        SetPos2(obj, x - s.x * 0.5f, y - s.y * 0.5f);
    }
}

void SetCenter(FEObject *obj, float x, float y) {
    const FEObjData *d = obj ? obj->GetObjData() : nullptr;
    if (!d)
        return;
    if (obj->Type == FE_String) {
        FEVector2 ext, off;
        // The middle of the text lies at Pos plus offset plus half the extent, so that sum is
        // taken off the wanted centre. Without the font the position stays as it was and the
        // request has no effect.
        if (TextExtent(static_cast<FEString *>(obj), true, false, ext, off))
            SetPos2(obj, x - (off.x + ext.x * 0.5f), y - (off.y + ext.y * 0.5f));
        else
            SetPos2(obj, d->Pos.x, d->Pos.y);
        return;
    }
    SetPos2(obj, x, y);
}

// A textured rectangle reports its stored size, sign included, unlike the corner functions, which
// use the absolute value. A string without its font leaves w and h as they were; types without a
// measurable size give 0.
void GetSize(FEObject *obj, float &w, float &h) {
    const FEObjData *d = obj ? obj->GetObjData() : nullptr;
    if (!d)
        return;
    if (IsTexturedRect(obj)) {
        w = d->Size.x;
        h = d->Size.y;
    } else if (obj->Type == FE_String) {
        FEVector2 ext, off;
        if (TextExtent(static_cast<FEString *>(obj), false, false, ext, off)) {
            w = ext.x;
            h = ext.y;
        }
    } else if (obj->IsGroup()) {
        // Both corners contain the group's position, which cancels out in the difference.
        float l = 0, t = 0, r = 0, b = 0;
        GetTopLeft(obj, l, t);
        GetBottomRight(obj, r, b);
        w = r - l;
        h = b - t;
    } else {
        w = 0.0f;
        h = 0.0f;
    }
}

void SetSize(FEObject *obj, float w, float h) {
    const FEObjData *d = obj ? obj->GetObjData() : nullptr;
    if (d)
        obj->SetSize({w, h, d->Size.z}, false);
}

namespace {
// For a textured rectangle the scale is its size against its texture: 128 on a texture 64 wide
// gives 2. Strings and groups store the scale in Size directly. Whatever has no usable answer,
// such as an unknown or zero-sized texture, gives 1.
float GetScale(FEObject *obj, bool xAxis) {
    const FEObjData *d = obj ? obj->GetObjData() : nullptr;
    if (!d)
        return 1.0f;
    const float size = xAxis ? d->Size.x : d->Size.y;
    if (IsTexturedRect(obj)) {
        float tw = 0, th = 0;
        if (!TextureSize(obj, tw, th))
            return 1.0f;
        const float dim = xAxis ? tw : th;
        return dim != 0.0f ? size / dim : 1.0f;
    }
    if (obj->Type == FE_String || obj->IsGroup())
        return size;
    return 1.0f;
}
// The reverse of GetScale: on a texture 64 wide a scale of 2 stores a size of 128. A textured
// rectangle whose texture is unknown stays unchanged, as there is nothing to multiply by.
void SetScale(FEObject *obj, float s, bool xAxis) {
    const FEObjData *d = obj ? obj->GetObjData() : nullptr;
    if (!d)
        return;
    // Taken before SetSize, because d points at the object's data and the comparison at the end
    // needs the former value.
    const float old = xAxis ? d->Size.x : d->Size.y;
    float value = s;
    if (IsTexturedRect(obj)) {
        float tw = 0, th = 0;
        if (!TextureSize(obj, tw, th))
            return;
        value = s * (xAxis ? tw : th);
    } else if (obj->Type != FE_String && !obj->IsGroup()) {
        if (std::fabs(s - old) > 1e-6f)
            obj->Flags |= FF_DirtyCode;
        return;
    }
    // Works on a copy of the whole size so that the other axis and the depth keep their values.
    FEVector3 size = d->Size;
    (xAxis ? size.x : size.y) = value;
    obj->SetSize(size, false);
    if (std::fabs(value - old) > 1e-6f)
        obj->Flags |= FF_DirtyCode;
}
} // namespace

float GetScaleX(FEObject *obj) {
    return GetScale(obj, true);
}
float GetScaleY(FEObject *obj) {
    return GetScale(obj, false);
}
void SetScaleX(FEObject *obj, float s) {
    SetScale(obj, s, true);
}
void SetScaleY(FEObject *obj, float s) {
    SetScale(obj, s, false);
}

void SetRotationZ(FEObject *obj, float degrees) {
    if (!obj)
        return;
    // Degrees become radians, and the cosine is taken as the sine a quarter turn further on. At 90
    // degrees c is about 0 and s is 1.
    const float a = degrees * 0.017453292f;
    const float c = std::sin(a + 1.5707964f);
    const float s = std::sin(a);
    bMatrix4 m{};
    m.v0.x = c;
    m.v0.y = s;
    m.v1.x = -s;
    m.v1.y = c;
    m.v2.z = 1.0f;
    m.v3.w = 1.0f;
    bQuaternion q{};
    bMatrixToQuaternion(&q, &m);
    // Replaces the whole rotation: any turn about x or y that the object had is lost.
    obj->SetRotation({q.x, q.y, q.z, q.w}, false);
}

// Maps v linearly from the range a..b to c..d: 5 in 0..10 onto 0..180 gives 90. Nothing is
// clamped, so 20 gives 360, and a must differ from b because their difference is the divisor.
float CalculateAngle(float v, float a, float b, float c, float d) {
    return c + (v - a) / (b - a) * (d - c);
}

namespace {
// The cast is made only when the object's data block is large enough for the structure; otherwise
// the setters below get null and do nothing.
FEMultiImageData *MultiData(FEMultiImage *mi) {
    return mi && mi->DataHolds(0, sizeof(FEMultiImageData)) ? reinterpret_cast<FEMultiImageData *>(mi->pData)
                                                            : nullptr;
}
} // namespace

void SetMultiImageRot(FEMultiImage *image, float angle) {
    if (FEMultiImageData *d = MultiData(image)) {
        d->PivotRot.z = angle;
        image->Flags |= FF_DirtyCode;
    }
}
void SetMultiImageRot(FEMultiImage *image, float v, float a, float b, float c, float d) {
    SetMultiImageRot(image, CalculateAngle(v, a, b, c, d));
}
void SetMultiImageTopLeftUVs(FEMultiImage *image, const FEVector2 &ul, int layer) {
    FEMultiImageData *d = MultiData(image);
    // There are three layers, 0 to 2; another index is ignored rather than written past the
    // arrays.
    if (d && layer >= 0 && layer < 3) {
        d->TopLeftUV[layer] = ul;
        image->Flags |= FF_DirtyCode;
    }
}
void SetMultiImageBottomRightUVs(FEMultiImage *image, const FEVector2 &lr, int layer) {
    FEMultiImageData *d = MultiData(image);
    if (d && layer >= 0 && layer < 3) {
        d->BottomRightUV[layer] = lr;
        image->Flags |= FF_DirtyCode;
    }
}
// Shows a window one texture wide whose right edge is at x: 1 gives 0..1 and 0.25 gives
// -0.75..0.25. Only layer 0 is moved, and the unnamed argument has no effect.
void SetMultiImageHorizontalSlide(FEMultiImage *image, float x, int) {
    if (FEMultiImageData *d = MultiData(image)) {
        d->TopLeftUV[0] = {x - 1.0f, 0.0f};
        d->BottomRightUV[0] = {x, 1.0f};
        image->Flags |= FF_DirtyCode;
    }
}

namespace {
FEImageData *ImageData(FEImage *image) {
    return image && image->DataHolds(0, sizeof(FEImageData)) ? reinterpret_cast<FEImageData *>(image->pData)
                                                             : nullptr;
}
// Coordinates are stored as fractions of the texture but handed out in texels: 0.5 on a texture
// 256 wide gives 128.
void GetUV(FEImage *image, bool upper, float &u, float &v) {
    FEImageData *d = ImageData(image);
    float tw = 0, th = 0;
    // Without an image or texture the answer is 0, never what was there.
    u = v = 0.0f;
    if (!d || !TextureSize(image, tw, th))
        return;
    const FEVector2 &p = upper ? d->UpperLeft : d->LowerRight;
    u = p.x * tw;
    v = p.y * th;
}
void SetUV(FEImage *image, bool upper, float u, float v) {
    FEImageData *d = ImageData(image);
    // Testing d first also covers a null image, whose Handle must not be read. A texture with a
    // zero side is refused because both sides are divisors below.
    const TextureInfo *info = d ? GetTextureInfo(image->Handle, 1, 0) : nullptr;
    if (!info || info->Width == 0 || info->Height == 0)
        return;
    FEVector2 &p = upper ? d->UpperLeft : d->LowerRight;
    p.x = u / static_cast<float>(info->Width);
    p.y = v / static_cast<float>(info->Height);
    image->Flags |= FF_DirtyCode;
}
} // namespace

void GetTopLeftUV(FEImage *image, float &u, float &v) {
    GetUV(image, true, u, v);
}
void GetBottomRightUV(FEImage *image, float &u, float &v) {
    GetUV(image, false, u, v);
}
void SetTopLeftUV(FEImage *image, float u, float v) {
    SetUV(image, true, u, v);
}
void SetBottomRightUV(FEImage *image, float u, float v) {
    SetUV(image, false, u, v);
}

void SetColor(FEObject *obj, unsigned int packed) {
    SetColor(obj, FEColor(static_cast<uint32_t>(packed)));
}
void SetColor(FEObject *obj, const FEColor &colour) {
    if (obj && obj->GetObjData())
        obj->SetColor(colour, false);
}
FEColor GetObjectColor(FEObject *obj) {
    const FEObjData *d = obj ? obj->GetObjData() : nullptr;
    // Gives a colour with all four parts 0 when there is no object or no data, so a caller cannot
    // tell that from a real one of the same value.
    if (!d) {
        return FEColor(0, 0, 0, 0);
    }
    return d->Col;
}

namespace {
// The rectangle is relative to the object's own position and not yet rotated; Get2DExtentsForMouse
// does both afterwards. False means only that the object has no data. A string without its font,
// or a group without children, gives a zero rectangle and true.
bool LocalExtents(FEObject *obj, FERect &r) {
    const FEObjData *d = obj->GetObjData();
    r = {0, 0, 0, 0};
    if (!d)
        return false;
    if (IsTexturedRect(obj) || obj->Type == FE_AnimImage || obj->Type == FE_SimpleImage) {
        const FEVector2 s = AbsSize(d);
        r = {-s.x * 0.5f, -s.y * 0.5f, s.x * 0.5f, s.y * 0.5f};
    } else if (obj->Type == FE_String) {
        FEVector2 ext, off, ext2, off2;
        auto *s = static_cast<FEString *>(obj);
        // Measured twice so that the edges match the other functions: top left with wrapping, as
        // in GetTopLeft, and bottom right without it, as in GetBottomRight.
        if (TextExtent(s, false, true, ext, off) && TextExtent(s, false, false, ext2, off2))
            r = {off.x, off.y, off2.x + ext2.x, off2.y + ext2.y};
    } else if (obj->IsGroup()) {
        bool first = true;
        for (FEObject *c = static_cast<FEGroup *>(obj)->GetFirstChild(); c; c = c->GetNext()) {
            FERect cr;
            // Recursion through the public function returns the child already rotated and moved,
            // that is, in this group's space, so the rectangles can be merged directly.
            if (!Get2DExtentsForMouse(c, cr))
                continue;
            if (first)
                r = cr;
            else {
                r.left = std::fmin(r.left, cr.left);
                r.top = std::fmin(r.top, cr.top);
                r.right = std::fmax(r.right, cr.right);
                r.bottom = std::fmax(r.bottom, cr.bottom);
            }
            first = false;
        }
        // The group's Size scales its content: a right edge of 40 with Size.x 2 becomes 80. A
        // negative size swaps the edges, which is why TestForIntersection puts them in order
        // before it compares.
        r.left *= d->Size.x;
        r.right *= d->Size.x;
        r.top *= d->Size.y;
        r.bottom *= d->Size.y;
    }
    return true;
}
} // namespace

// The steps must keep this order: local rectangle, rotation about the pivot, then the move by Pos,
// since the pivot is given in local coordinates. An object without data still yields true, with a
// zero rectangle.
bool Get2DExtentsForMouse(FEObject *obj, FERect &rect) {
    if (!obj)
        return false;
    LocalExtents(obj, rect);
    const FEObjData *d = obj->GetObjData();
    if (!d)
        return true;
    const FEQuaternion &q = d->Rot;
    // The identity rotation is skipped, which also keeps the edges exactly as they were.
    if (!(q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f)) {
        FEMatrix4 rot;
        q.GetMatrix(&rot);
        const float z = d->Pos.z;
        const FEVector3 pv = d->Pivot;
        const float cx[4] = {rect.left, rect.right, rect.right, rect.left};
        const float cy[4] = {rect.top, rect.top, rect.bottom, rect.bottom};
        FERect out{};
        // Turns the four corners about the pivot and keeps the upright box round them. With the
        // pivot at the centre, a 40 by 20 rectangle turned by 90 degrees becomes 20 by 40. The
        // first corner sets the box, so the initial zeros cannot widen it.
        for (int i = 0; i < 4; ++i) {
            const float px = cx[i] - pv.x, py = cy[i] - pv.y, pz = z - pv.z;
            const float rx = px * rot.m11 + py * rot.m21 + pz * rot.m31 + rot.m41 + pv.x;
            const float ry = px * rot.m12 + py * rot.m22 + pz * rot.m32 + rot.m42 + pv.y;
            if (i == 0)
                out = {rx, ry, rx, ry};
            out.left = std::fmin(out.left, rx);
            out.right = std::fmax(out.right, rx);
            out.top = std::fmin(out.top, ry);
            out.bottom = std::fmax(out.bottom, ry);
        }
        rect = out;
    }
    rect.left += d->Pos.x;
    rect.right += d->Pos.x;
    rect.top += d->Pos.y;
    rect.bottom += d->Pos.y;
    return true;
}

void FixInvertedRect(FERect &rect) {
    if (rect.left > rect.right)
        std::swap(rect.left, rect.right);
    if (rect.top > rect.bottom)
        std::swap(rect.top, rect.bottom);
}

bool TestForIntersection(float x, float y, FEObject *obj) {
    FERect r;
    if (!Get2DExtentsForMouse(obj, r))
        return false;
    FixInvertedRect(r);
    // All four edges count as inside.
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

} // namespace Object

namespace Image {
FEImage *FindImage(const char *package, unsigned int hash) {
    FEObject *obj = Object::FindObject(package, hash);
    return obj && obj->Type == FE_Image ? static_cast<FEImage *>(obj) : nullptr;
}
void SetTextureHash(FEImage *image, unsigned int hash) {
    // An image's Handle is its texture hash. Setting the same texture again leaves the flags
    // alone.
    if (image && image->Handle != hash) {
        image->Handle = hash;
        image->Flags |= kDirtyAll;
    }
}
void SetTextureHash(const char *package, unsigned int hash, unsigned int texture) {
    SetTextureHash(FindImage(package, hash), texture);
}
} // namespace Image

namespace String {

FEString *FindString(const char *package, unsigned int hash) {
    FEObject *obj = Object::FindObject(package, hash);
    return obj && obj->Type == FE_String ? static_cast<FEString *>(obj) : nullptr;
}

void SetLanguageHash(FEString *string, unsigned int hash) {
    if (!string)
        return;
    if (string->LabelHash != hash)
        string->Flags |= FF_DirtyCode;
    string->SetLabelHash(hash);
    // With the mark gone, StringText goes back to the label instead of text set earlier by
    // SetString.
    string->Flags &= ~FEString::FF_GameText;
}
void SetLanguageHash(FEObject *obj, unsigned int hash) {
    if (!obj)
        return;
    if (obj->Type == FE_String)
        SetLanguageHash(static_cast<FEString *>(obj), hash);
    else if (obj->IsGroup()) {
        // The visitor changes only the strings it meets, and lives on the stack because it is
        // needed only for this walk.
        FEngSetGroupLanguageHash each(hash);
        static_cast<FEGroup *>(obj)->ForAllChildren(&each);
    }
}
void SetLanguageHash(const char *package, unsigned int hash, unsigned int languageHash) {
    SetLanguageHash(Object::FindObject(package, hash), languageHash);
}

void SetString(FEObject *obj, const short *text) {
    if (!obj || !text)
        return;
    if (obj->Type == FE_String) {
        auto *s = static_cast<FEString *>(obj);
        s->SetString(text);
        // The mark makes the text just set win over the string's label in StringText.
        s->Flags |= FEString::FF_GameText;
    } else if (obj->IsGroup()) {
        FEngSetGroupString each(text);
        static_cast<FEGroup *>(obj)->ForAllChildren(&each);
    }
}
void SetString(const char *package, unsigned int hash, const short *text) {
    SetString(Object::FindObject(package, hash), text);
}

int DoFEngPrintf(FEString *string, char *text, int length) {
    if (!string || !text)
        return length;
    // The text is cut in place to what the string's buffer holds: with a length of 16, twenty
    // characters become 15 and a terminator. Lengths outside 1..1023 cause no cut. Since the
    // caller's text is altered, pass a copy if it is needed again.
    const uint32_t n = string->string.mulBufferLength;
    if (n >= 1 && n <= 1023 && std::strlen(text) > n - 1)
        text[n - 1] = 0;
    string->SetString(text);
    string->Flags |= FEString::FF_GameText;
    // Returns the caller's length, not that of the text after the cut.
    return length;
}

int DoFEngPrintf(FEString *string, const char *format, va_list args) {
    if (!format)
        return 0;
    int len = bVSNPrintf(FEPrintf_Buffer, kPrintfBufferSize, format, args);
    // The result is brought into 0..kPrintfBufferSize - 1, so a failed or overlong format never
    // reports more than the buffer can hold.
    if (len < 0)
        len = 0;
    if (len > kPrintfBufferSize - 1)
        len = kPrintfBufferSize - 1;
    return DoFEngPrintf(string, FEPrintf_Buffer, len);
}

// Returns -1 without an object, the length of the text for a string, and 0 for null text, a group
// or any other type.
int PrintfText(FEObject *obj, const char *text) {
    if (!obj)
        return -1;
    if (!text)
        return 0;
    char copy[kPrintfBufferSize];
    // Copied because DoFEngPrintf may cut its text. strncpy writes no terminator when the source
    // fills the space, so the last byte is set by hand.
    std::strncpy(copy, text, sizeof copy - 1);
    copy[sizeof copy - 1] = 0;
    if (obj->Type == FE_String)
        return DoFEngPrintf(static_cast<FEString *>(obj), copy, static_cast<int>(std::strlen(copy)));
    if (obj->IsGroup()) {
        FEngGroupFEPrintf each(copy);
        static_cast<FEGroup *>(obj)->ForAllChildren(&each);
    }
    return 0;
}

int SNPrintf(char *out, int size, const char *format, ...) {
    if (!out || size <= 0 || !format)
        return 0;
    va_list args;
    va_start(args, format);
    const int r = bVSNPrintf(out, size, format, args);
    va_end(args);
    return r;
}
// Writes one asterisk per character, as many as fit, and returns a pointer to the terminator so
// that more can be appended. With size 3 a text of five characters gives two asterisks.
char *SNMakeHidden(char *out, int size, const unsigned short *text) {
    if (!out || size <= 0)
        return out;
    int n = 0;
    if (text)
        for (; n < size - 1 && text[n]; ++n)
            out[n] = '*';
    out[n] = 0;
    return out + n;
}

} // namespace String

namespace Button {
void SetCurrentButton(const char *package, unsigned int hash, bool highlight) {
    FEPackage *pkg = ManagerPackage(package);
    // A button can be found only in a package that exists, so pkg needs no check of its own.
    if (FEObject *b = LastButtonWithHash(pkg, hash))
        pkg->SetCurrentButton(b, true, highlight);
}
void SetCurrentButton(const char *package, FEObject *button, bool highlight) {
    // Goes back through the hash, so if other buttons in the package share it, the last of them is
    // chosen rather than this one.
    if (button)
        SetCurrentButton(package, button->NameHash, highlight);
}
FEObject *GetCurrentButton(const char *package) {
    FEPackage *pkg = ManagerPackage(package);
    return pkg ? pkg->pCurrentButton : nullptr;
}
void SetButtonState(const char *package, unsigned int hash, bool enabled) {
    if (FEObject *b = LastButtonWithHash(ManagerPackage(package), hash)) {
        if (enabled)
            b->Flags &= ~static_cast<uint32_t>(FF_IgnoreButton);
        else
            b->Flags |= FF_IgnoreButton;
    }
}
// Hash 0 marks a free record and so never counts as a match; without that test a search for 0
// would return an unused one.
ScreenButtonDatum *FindScreenButtonDatum(unsigned int hash) {
    for (ScreenButtonDatum &d : gScreenButtonData.Records)
        if (d.ScreenHash == hash && hash != 0)
            return &d;
    return nullptr;
}
ScreenButtonDatum *FindAvailableButtonDatum() {
    for (ScreenButtonDatum &d : gScreenButtonData.Records)
        if (d.ScreenHash == 0)
            return &d;
    return nullptr;
}
void SetLastButton(const char *package, unsigned char button) {
    if (!package)
        return;
    const unsigned int hash = FEHashUpper(package);
    // Each screen keeps one record, found by the hash of its package name, and a free one is
    // claimed on first use. When the table is full the button is simply not remembered.
    ScreenButtonDatum *d = FindScreenButtonDatum(hash);
    if (!d) {
        d = FindAvailableButtonDatum();
        if (!d)
            return;
        d->ScreenHash = hash;
    }
    d->LastButton = button;
}
} // namespace Button

namespace Movie {
void SetMovieName(FEMovie *movie, const char *name) {
    if (!movie || !name || !movie->pHandle)
        return;
    // The handle must point to a block of at least 256 bytes: strncpy pads short names with zeros
    // up to 255, and the last byte is always the terminator. FEngMovieStarter reads the name from
    // this same block.
    char *block = static_cast<char *>(movie->pHandle);
    std::strncpy(block, name, 255);
    block[255] = 0;
    movie->Flags |= FF_DirtyCode;
}
void SetMovieName(const char *package, unsigned int hash, const char *name) {
    FEObject *obj = Object::FindObject(package, hash);
    if (obj && obj->Type == FE_Movie)
        SetMovieName(static_cast<FEMovie *>(obj), name);
}
} // namespace Movie

} // namespace FE

bool FEngGroupFEPrintf::Callback(FEObject *obj) {
    if (obj && obj->Type == FE_String && string) {
        // The text is cut to each child's buffer in place: a copy each.
        char each[FE::String::kPrintfBufferSize];
        std::strncpy(each, string, sizeof each - 1);
        each[sizeof each - 1] = 0;
        // The length is passed as 0 because it would only be returned, and nobody here uses the
        // result.
        FE::String::DoFEngPrintf(static_cast<FEString *>(obj), each, 0);
    }
    return true;
}

bool FEngSetGroupString::Callback(FEObject *obj) {
    if (obj && obj->Type == FE_String)
        FE::String::SetString(obj, string);
    return true;
}

bool FEngSetGroupLanguageHash::Callback(FEObject *obj) {
    if (obj && obj->Type == FE_String)
        FE::String::SetLanguageHash(static_cast<FEString *>(obj), Hash);
    return true;
}
