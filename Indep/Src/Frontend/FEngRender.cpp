/*
 * Turns front-end objects into textured quads and keeps those quads for reuse.
 * GenerateRenderContext stores a group's combined transform and colour in a slot that
 * MakeRenderMatrix reads for the group's children, so a parent's slot must be filled before its
 * children are handled. AddToRenderList closes a layer when the depth changes, then RenderObject
 * replays the cached quads or has a per-type method rebuild them. NoteDrawn afterwards reads the
 * same quads to log what was drawn. That log has two buffers, swapped by EndFrame, so one finished
 * frame stays available while the next is recorded.
 */
#include "Frontend/FEngRender.hpp"

#include "FEng/FEGroup.hpp"
#include "FEng/FEObject.hpp"
#include "FEng/FEPackage.hpp"
#include "FEng/FEString.hpp"
#include "FEng/FETypeLib.hpp"
#include "Frontend/FERenderObject.hpp"
#include "Frontend/FEngRenderTables.hpp"
#include "Frontend/FEngFont.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/Texture.hpp"
#include "MoviePlayer/MoviePlayer.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bPrintf.hpp"

#include <cstring>

cFEngRender *cFEngRender::mInstance = nullptr;
// Depth of the last object added. The start value is far outside ordinary depths, so the first
// object differs from it and opens a layer.
float ObjectSortLastZ = -999999.0f;
FEPackage *ObjectSortRenderingPackage = nullptr;

namespace {

using namespace FEngRenderTables;
constexpr int kScratchChars = 1024;

const bMatrix4 kIdentity = {bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                            bVector4(0, 0, 0, 1)};

// a then b, for row vectors.
bMatrix4 Then(const bMatrix4 &a, const bMatrix4 &b) {
    const float(*pa)[4] = reinterpret_cast<const float(*)[4]>(&a);
    const float(*pb)[4] = reinterpret_cast<const float(*)[4]>(&b);
    // The product is built in a separate matrix, so m = Then(m, x) never overwrites terms it still
    // has to read.
    bMatrix4 r;
    float(*pr)[4] = reinterpret_cast<float(*)[4]>(&r);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            pr[i][j] = pa[i][0] * pb[0][j] + pa[i][1] * pb[1][j] + pa[i][2] * pb[2][j] + pa[i][3] * pb[3][j];
    return r;
}

// With row vectors the offset sits in the last row, which is why AddToRenderList can read a
// group's depth from v3.z.
bMatrix4 Translation(float x, float y, float z) {
    bMatrix4 m = kIdentity;
    m.v3 = bVector4(x, y, z, 1.0f);
    return m;
}

// The screen's origin is its centre; the view's is the top-left corner.
void ToScreen(bMatrix4 &m) {
    // Must be the last step, after the parent transforms: the point (-320, -240) lands on (0, 0).
    m = Then(m, Translation(320.0f, 240.0f, 0.0f));
}

// Multiplies two 0-255 levels in fixed point, with 128 added for rounding. 255 with 128 gives
// 32768 >> 8 = 128, but 255 with 255 gives 254, so each level of nesting can darken a colour
// slightly.
int Mix(int a, int b) {
    return (a * b + 128) >> 8;
}

int Clamp255(int v) {
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Checks the size as well as the pointer, so a data block too short for T gives null instead of a
// read past its end.
template <class T> const T *DataAs(const FEObject *object) {
    return object->pData && object->DataSize >= sizeof(T) ? reinterpret_cast<const T *>(object->pData)
                                                          : nullptr;
}

// The share of a power-of-two texture that the picture fills, used to scale 0-1 picture
// coordinates. A width of 640 gives 640 / 1024 = 0.625; zero and negative sizes give 0.
float Fit(int size) {
    const unsigned int p = next_power_of_2(static_cast<unsigned int>(size < 0 ? 0 : size));
    return p ? static_cast<float>(size) / static_cast<float>(p) : 0.0f;
}

} // namespace

// Halves each channel because 128 means full strength in the quads: 255 becomes 127. The mask
// keeps eight bits without clamping, so a channel of 512 would wrap to 0.
unsigned int FEngColorToEpolyColor(const FEColor &c) {
    const auto half = [](int32_t v) { return static_cast<unsigned int>(v / 2) & 0xFF; };
    return half(c.r) | half(c.g) << 8 | half(c.b) << 16 | half(c.a) << 24;
}

unsigned int next_power_of_2(unsigned int n) {
    if (n == 0)
        return 0;
    // Starting at 2 means that 1 also gives 2; 256 stays 256 and 257 gives 512. The upper bound
    // stops the shift before the bit falls out and leaves p at 0, which would loop forever.
    unsigned int p = 2;
    while (p < n && p < 0x80000000u)
        p <<= 1;
    return p;
}

// Turns four corners in place. Corners 0 and 2 must be opposite ones, since half the span between
// them, moved by (cx, cy), is the pivot.
void rotate_uvs(bVector2 *uv, float radians, float cx, float cy) {
    const float hx = (uv[2].x - uv[0].x) * 0.5f, hy = (uv[2].y - uv[0].y) * 0.5f;
    const float ox = hx + cx, oy = hy + cy;
    // 10430.378 is 65536 / (2 * pi), so a full turn spans the 16-bit range: a quarter turn becomes
    // 16384. The narrowing wraps larger and negative angles into one turn.
    const auto angle = static_cast<bAngle>(static_cast<uint16_t>(bFloatToInt(radians * 10430.378f)));
    const float s = bSin(angle), c = bCos(angle);
    for (int i = 0; i < 4; ++i) {
        // Both offsets are taken before either coordinate is written, or the second formula would
        // use an already rotated x.
        const float x = uv[i].x - ox, y = uv[i].y - oy;
        uv[i].x = x * c + y * s + ox;
        uv[i].y = y * c - x * s + oy;
    }
}

cFEngRender::cFEngRender() {
    // An unfilled slot has a zero matrix and zero colour, so an object that refers to it collapses
    // to a point with alpha 0.
    std::memset(static_cast<void *>(RContexts), 0, sizeof(RContexts));
    FERenderObject::Initialize();
    for (FEDrawnObject *&frame : mDrawn)
        frame = new FEDrawnObject[kMaxDrawn];
    mInstance = this;
}

cFEngRender::~cFEngRender() {
    for (FEDrawnObject *frame : mDrawn)
        delete[] frame;
    // A newer renderer may have registered itself since, and its pointer must survive this one's
    // destruction.
    if (mInstance == this)
        mInstance = nullptr;
}

void cFEngRender::BeginFrame() {
    // mLastFrame is the finished buffer and the other one is being written. Resetting the count is
    // enough, as entries are overwritten in place.
    mNumDrawn[mLastFrame ^ 1] = 0;
    mInFrame = true;
}

void cFEngRender::EndFrame() {
    // Without a matching BeginFrame there is no swap, which would otherwise present an old buffer
    // as the latest frame.
    if (!mInFrame)
        return;
    mInFrame = false;
    mLastFrame ^= 1;
}

void cFEngRender::NoteDrawn(FEObject *object) {
    const int frame = mLastFrame ^ 1;
    FERenderObject *cached = object->Cached;
    // The bounds and colour come from cached quads, so an object without them leaves no entry.
    // Once the buffer is full, further objects are dropped from the log but still drawn.
    if (!mInFrame || !cached || !cached->IsRendered() || mNumDrawn[frame] >= kMaxDrawn ||
        cached->mobPolyList.IsEmpty())
        return;
    FEDrawnObject &d = mDrawn[frame][mNumDrawn[frame]];
    d.PackageHash = mPackage ? mPackage->GetNameHash() : 0;
    d.ObjectHash = object->NameHash;
    d.ObjectGUID = object->GUID;
    d.Type = object->Type;
    const FEObjData *data = object->GetObjData();
    const RenderContext *context = object->RenderContext ? GetRenderContext(object->RenderContext) : nullptr;
    d.ParentGUID = context && context->group ? context->group->GUID : 0;
    d.X = data ? data->Pos.x : 0.0f;
    d.Y = data ? data->Pos.y : 0.0f;
    // The colour the quads carry (halved channels, r in the low byte).
    const uint32_t c = cached->mobPolyList.GetHead()->m_Colours[0];
    // Undoes the halving: 128 doubles to 256 and is clamped to 255, while 127 comes back as 254.
    const auto full = [c](int shift) {
        return static_cast<uint32_t>(Clamp255(static_cast<int>(c >> shift & 0xFF) * 2));
    };
    // Reorders the bytes from r in the low byte to alpha, red, green, blue from the top down.
    d.Colour = full(24) << 24 | full(0) << 16 | full(8) << 8 | full(16);
    // The limits start inside out so that the first vertex replaces all four. The list is known to
    // hold a quad, so they never stay that way.
    float l = 1e9f, t = 1e9f, r = -1e9f, b = -1e9f;
    int alpha = 0;
    for (FERenderPoly *p = cached->mobPolyList.GetHead(); p != cached->mobPolyList.EndOfList();
         p = p->GetNext())
        for (int i = 0; i < 4; ++i) {
            const float x = static_cast<float>(p->m_Vertices[i][0]) * Vert_Decomp;
            const float y = static_cast<float>(p->m_Vertices[i][1]) * Vert_Decomp;
            l = x < l ? x : l;
            t = y < t ? y : t;
            r = x > r ? x : r;
            b = y > b ? y : b;
            // Corner colours are halved: 128 is opaque.
            const int a = static_cast<int>(p->m_Colours[i] >> 24 & 0xFF) * 2;
            // Keeps the strongest corner, so a quad that fades out on one side still counts as
            // visible.
            alpha = a > alpha ? a : alpha;
        }
    d.Left = l;
    d.Top = t;
    d.Right = r;
    d.Bottom = b;
    d.Alpha = alpha > 255 ? 255 : alpha;
    d.Placeholder = false;
    d.Text[0] = 0;
    if (object->Type == FE_String) {
        short text[kScratchChars];
        GetStringToRender(text, static_cast<FEString *>(object), kScratchChars);
        int n = 0;
        for (; n < FEDrawnObject::kTextChars - 1 && text[n]; ++n)
            d.Text[n] = text[n];
        d.Text[n] = 0;
        short marker[kScratchChars];
        // The text is a placeholder if it equals the marker. Text cut at the buffer's end is
        // compared over the kept characters only; shorter text also needs the marker to end at n,
        // so a mere beginning of the marker does not match.
        d.Placeholder = Localize::GetLocalizedWideString(marker, kScratchChars, kDebugUnlocalized) &&
                        marker[0] && std::memcmp(marker, text, sizeof(short) * static_cast<size_t>(n)) == 0 &&
                        (n == FEDrawnObject::kTextChars - 1 || marker[n] == 0);
    }
    mNumDrawn[frame] += 1;
}

RenderContext *cFEngRender::GetRenderContext(unsigned short index) {
    // An index past the table falls back to slot 0 instead of reading outside the array.
    return &RContexts[index < kNumContexts ? index : 0];
}

void cFEngRender::GenerateRenderContext(unsigned short index, FEObject *group) {
    if (index >= kNumContexts) {
        // Objects of such a group draw without the group's transform.
        if (!mContextReported)
            bReleasePrintf(
                "cFEngRender: render context %u past the %d contexts, its objects draw unparented\n", index,
                kNumContexts);
        mContextReported = true;
        return;
    }
    if (!group)
        return;
    const FEObjData *data = group->GetObjData();
    if (index > Highwater)
        Highwater = index;
    RenderContext &ctx = RContexts[index];
    FEColor colour{};
    if (data) {
        // The group is combined with its own parent here, so a slot already holds the whole chain
        // and children apply just one matrix.
        MakeRenderMatrix(data, &ctx.matrix, colour, group->RenderContext, 1.0f);
    } else {
        // A group without data passes its parent's matrix on unchanged, or identity at the top
        // level.
        ctx.matrix = group->RenderContext ? GetRenderContext(group->RenderContext)->matrix : kIdentity;
        colour = {255, 255, 255, 255};
    }
    ctx.group = group;
    // Channels are wider than a byte, so they are clamped before narrowing; 256 would otherwise
    // become 0.
    ctx.a = static_cast<uint8_t>(Clamp255(colour.a));
    ctx.r = static_cast<uint8_t>(Clamp255(colour.r));
    ctx.g = static_cast<uint8_t>(Clamp255(colour.g));
    ctx.b = static_cast<uint8_t>(Clamp255(colour.b));
}

void cFEngRender::PrepForPackage(FEPackage *package) {
    mPackage = package;
    // Forgets the previous package's depth, so the first object here opens a new layer even at the
    // same depth.
    ObjectSortLastZ = -999999.0f;
    ObjectSortRenderingPackage = package;
}

// Builds scale, rotation about the pivot, position and then the parent, in that order. The pivot
// is in scaled units: with Size.x 100 and Pivot.x 50, the edge at 0.5 goes to 50, then to 0, stays
// there under rotation, and returns to 50 before Pos is added.
void cFEngRender::MakeRenderMatrix(const FEObjData *d, bMatrix4 *out, FEColor &colour, int context,
                                   float scale) {
    bMatrix4 m = kIdentity;
    const bool pivot = d->Pivot.x != 0.0f || d->Pivot.y != 0.0f || d->Pivot.z != 0.0f;
    // Parts that equal identity are skipped, which saves matrix products without changing the
    // result.
    if (d->Size.x != 1.0f || d->Size.y != 1.0f || d->Size.z != 1.0f || scale != 1.0f) {
        m.v0.x = d->Size.x * scale;
        m.v1.y = d->Size.y * scale;
        m.v2.z = d->Size.z * scale;
    }
    if (pivot)
        m = Then(m, Translation(-d->Pivot.x, -d->Pivot.y, -d->Pivot.z));
    if (d->Rot.x != 0.0f || d->Rot.y != 0.0f || d->Rot.z != 0.0f || d->Rot.w != 1.0f) {
        FEMatrix4 r;
        d->Rot.GetMatrix(&r);
        bMatrix4 rot;
        static_assert(sizeof(rot) == sizeof(r));
        std::memcpy(&rot, &r, sizeof(rot));
        m = Then(m, rot);
    }
    if (pivot)
        m = Then(m, Translation(d->Pivot.x, d->Pivot.y, d->Pivot.z));
    m = Then(m, Translation(d->Pos.x, d->Pos.y, d->Pos.z));
    colour = d->Col;
    // Context 0 means no parent. Otherwise the parent's matrix comes last and its colour tints
    // this one: a parent level of 255 turns 200 into 199.
    if (context != 0) {
        const RenderContext *ctx = GetRenderContext(static_cast<unsigned short>(context));
        m = Then(m, ctx->matrix);
        colour.r = Mix(ctx->r, d->Col.r);
        colour.g = Mix(ctx->g, d->Col.g);
        colour.b = Mix(ctx->b, d->Col.b);
        colour.a = Mix(ctx->a, d->Col.a);
    }
    *out = m;
}

void cFEngRender::AddToRenderList(FEObject *object) {
    const FEObjData *d = object ? object->GetObjData() : nullptr;
    if (!d)
        return;
    float depth = d->Pos.z;
    if (object->RenderContext != 0)
        depth += GetRenderContext(object->RenderContext)->matrix.v3.z;
    // Compares with the previous object only, so depths 1, 1, 2, 1 close a layer three times.
    // Objects of equal depth must arrive together to share one. The layer is closed before the new
    // object is drawn.
    if (depth != ObjectSortLastZ) {
        ObjectSortLastZ = depth;
        mLayersClosed += 1;
        FinishedRenderingFEngLayer();
    }
    RenderObject(object);
    // RenderObject skips objects with these flags, but they may still hold quads from an earlier
    // frame that must not be logged as drawn.
    if (!(object->Flags & 8) && !(object->Flags & 4))
        NoteDrawn(object);
}

void cFEngRender::RenderObject(FEObject *object) {
    if (!object || (object->Flags & 8) || (object->Flags & 4))
        return;
    // The picture changes while the object does not, so a movie is marked dirty to rebuild its
    // quad on each call.
    if (object->Type == FE_Movie)
        object->Flags |= FF_Dirty;
    // These names are matched before the cache and the type are looked at, so their own methods
    // run on each call.
    switch (object->NameHash) {
    case kRaceRoute:
        RenderRaceRoute(object);
        return;
    case kTerritoryBorder:
        RenderTerritoryBorder(object);
        return;
    case kTerritory1:
    case kTerritory2:
        RenderTerritory(object);
        return;
    default:
        break;
    }
    FERenderObject *cached = FindCachedRender(object);
    // A dirty object falls through with its cache object, which the per-type methods clear and
    // refill instead of allocating another.
    if (cached && cached->IsRendered() && !(object->Flags & FF_Dirty)) {
        cached->Render();
        return;
    }
    switch (object->Type) {
    case FE_Image:
        RenderImage(static_cast<FEImage *>(object), cached);
        break;
    case FE_String:
        RenderString(static_cast<FEString *>(object), cached);
        break;
    case FE_Model:
        RenderModel(static_cast<FEModel *>(object), cached);
        break;
    case FE_Movie:
        RenderMovie(static_cast<FEMovie *>(object), cached);
        break;
    case FE_ColoredImage:
        RenderCBVImage(static_cast<FEColoredImage *>(object), cached);
        break;
    case FE_MultiImage:
        RenderMultiImage(static_cast<FEMultiImage *>(object), cached);
        break;
    default:
        break;
    }
}

FERenderObject *cFEngRender::FindCachedRender(FEObject *object) {
    return object ? object->Cached : nullptr;
}

// Replaces the object's pointer without freeing an old one, so call it only when Cached is null.
// RemoveCachedRender deletes the result.
FERenderObject *cFEngRender::CreateCachedRender(FEObject *object, TextureInfo *texture) {
    auto *ro = new FERenderObject(object, texture);
    object->Cached = ro;
    return ro;
}

void cFEngRender::RemoveCachedRender(FEObject *object) {
    if (!object)
        return;
    // A group passes the call down to its children, nested groups included, and returns.
    if (object->Type == FE_Group) {
        for (FEObject *child = static_cast<FEGroup *>(object)->GetFirstChild(); child;
             child = child->GetNext())
            RemoveCachedRender(child);
        return;
    }
    if (FERenderObject *ro = object->Cached) {
        // The pointer is cleared before the deletion, so the object never refers to a freed cache.
        object->Cached = nullptr;
        ro->Clear();
        delete ro;
    }
}

// Each image a package asks for that no texture pack holds is said once,
// with the package and the file it names: it draws with the default texture.
void cFEngRender::ReportMissingImage(const FEObject *object) {
    static uint32_t reported[64];
    static int count = 0;
    for (int i = 0; i < count; ++i)
        if (reported[i] == object->Handle)
            return;
    // After 64 different handles, further missing images go unreported.
    if (count == static_cast<int>(sizeof reported / sizeof reported[0]))
        return;
    reported[count++] = object->Handle;
    const char *file = mPackage && object->ResourceIndex < mPackage->NumRequests && mPackage->pRequests
                           ? mPackage->pRequests[object->ResourceIndex].pFilename
                           : nullptr;
    bPrintf("FEngRender: package %s asks for image \"%s\" (0x%08X), which no texture pack holds; it draws "
            "with the default texture\n",
            mPackage && mPackage->GetName() ? mPackage->GetName() : "(none)", file ? file : "?",
            object->Handle);
}

// Does the work shared by the image types: matrix, texture, emptied cache and four equal corner
// colours. Callers must have checked the object's data first, and must call EndImage to add and
// draw the quad.
cFEngRender::ImageDraw cFEngRender::BeginImage(FEObject *object, FERenderObject *cached) {
    ImageDraw draw;
    bMatrix4 m;
    MakeRenderMatrix(object->GetObjData(), &m, draw.Colour, object->RenderContext, 1.0f);
    ToScreen(m);
    draw.Texture = GetTextureInfo(object->Handle, 1, 0);
    // The lookup above can answer with the default texture, so a second one with other arguments
    // finds out whether the image exists. Handle 0 asks for no image and is not reported.
    if (object->Handle != 0 && !GetTextureInfo(object->Handle, 0, 1))
        ReportMissingImage(object);
    if (!cached)
        cached = CreateCachedRender(object, draw.Texture);
    else
        cached->Clear();
    draw.Su = draw.Texture ? Fit(draw.Texture->Width) : 0.0f;
    draw.Sv = draw.Texture ? Fit(draw.Texture->Height) : 0.0f;
    cached->SetTransform(&m);
    draw.Cached = cached;
    for (unsigned int &c : draw.Colours)
        c = FEngColorToEpolyColor(draw.Colour);
    return draw;
}

void cFEngRender::EndImage(ImageDraw &draw, const FEImageData *d) {
    // The quad is a unit square around the origin; size and position come from the matrix. A right
    // edge of 1.0 on a 640-wide picture becomes 0.625 in the texture.
    draw.Cached->AddPoly(-0.5f, -0.5f, 0.5f, 0.5f, 1.0f, d->UpperLeft.x * draw.Su, d->UpperLeft.y * draw.Sv,
                         d->LowerRight.x * draw.Su, d->LowerRight.y * draw.Sv, draw.Colours);
    draw.Cached->SetTexture(draw.Texture);
    draw.Cached->Render();
}

void cFEngRender::RenderImage(FEImage *image, FERenderObject *cached) {
    if (const FEImageData *d = DataAs<FEImageData>(image)) {
        ImageDraw draw = BeginImage(image, cached);
        EndImage(draw, d);
    }
}

void cFEngRender::RenderCBVImage(FEColoredImage *image, FERenderObject *cached) {
    const FEColoredImageData *d = DataAs<FEColoredImageData>(image);
    if (!d)
        return;
    ImageDraw draw = BeginImage(image, cached);
    const RenderContext *ctx = image->RenderContext ? GetRenderContext(image->RenderContext) : nullptr;
    // Replaces the even colours from BeginImage. Each corner is vertex colour times object colour
    // times group colour, and FEColor takes its channels as b, g, r, a. Three full levels give
    // 254, then 253.
    for (int i = 0; i < 4; ++i) {
        const FEColor &v = d->VertexColors[i];
        FEColor c{Mix(v.b, d->Col.b), Mix(v.g, d->Col.g), Mix(v.r, d->Col.r), Mix(v.a, d->Col.a)};
        if (ctx)
            c = FEColor(Mix(c.b, ctx->b), Mix(c.g, ctx->g), Mix(c.r, ctx->r), Mix(c.a, ctx->a));
        draw.Colours[i] = FEngColorToEpolyColor(c);
    }
    EndImage(draw, d);
}

void cFEngRender::RenderMultiImage(FEMultiImage *image, FERenderObject *cached) {
    const FEMultiImageData *d = DataAs<FEMultiImageData>(image);
    if (!d)
        return;
    ImageDraw draw = BeginImage(image, cached);
    TextureInfo *mask = GetTextureInfo(image->hTexture[0], 1, 0);
    const float mw = mask ? static_cast<float>(mask->Width) : 0.0f;
    const float mh = mask ? static_cast<float>(mask->Height) : 0.0f;
    const float msu = mask ? Fit(mask->Width) : 0.0f, msv = mask ? Fit(mask->Height) : 0.0f;
    const float l = d->TopLeftUV[0].x, t = d->TopLeftUV[0].y, r = d->BottomRightUV[0].x,
                b = d->BottomRightUV[0].y;
    // Corners run top left, top right, bottom right, bottom left, which puts opposite corners at 0
    // and 2 as rotate_uvs needs.
    bVector2 uv[4] = {bVector2(l * msu, t * msv), bVector2(r * msu, t * msv), bVector2(r * msu, b * msv),
                      bVector2(l * msu, b * msv)};
    // Rotates in texels and converts back, since turning normalised coordinates would skew a mask
    // that is not square. The test also keeps the divisions away from zero.
    if (mw > 0.0f && mh > 0.0f) {
        for (bVector2 &p : uv)
            p = bVector2(p.x * mw, p.y * mh);
        rotate_uvs(uv, d->PivotRot.z * 0.017453294f, d->PivotRot.x * mw, d->PivotRot.y * mh);
        for (bVector2 &p : uv)
            p = bVector2(p.x / mw, p.y / mh);
    }
    draw.Cached->AddPolyWithRotatedMask(-0.5f, -0.5f, 0.5f, 0.5f, 1.0f, d->UpperLeft.x * draw.Su,
                                        d->UpperLeft.y * draw.Sv, d->LowerRight.x * draw.Su,
                                        d->LowerRight.y * draw.Sv, uv[0].x, uv[0].y, uv[1].x, uv[1].y,
                                        uv[2].x, uv[2].y, uv[3].x, uv[3].y, draw.Colours, draw.Texture, mask);
    draw.Cached->SetTexture(draw.Texture);
    draw.Cached->Render();
}

void cFEngRender::RenderMovie(FEMovie *movie, FERenderObject *cached) {
    const FEObjData *d = movie->GetObjData();
    if (!d || !MoviePlayer::IsMoviePlaying())
        return;
    TextureInfo *texture = MoviePlayer::GetTexture(0);
    if (!texture)
        return;
    bMatrix4 m;
    FEColor colour;
    MakeRenderMatrix(d, &m, colour, movie->RenderContext, 1.0f);
    ToScreen(m);
    if (!cached)
        cached = CreateCachedRender(movie, texture);
    else
        cached->Clear();
    const float su = Fit(texture->Width), sv = Fit(texture->Height);
    cached->SetTransform(&m);
    unsigned int colours[4];
    colours[0] = colours[1] = colours[2] = colours[3] = FEngColorToEpolyColor(colour);
    // VP6 frames arrive bottom row first.
    const bool flip = MoviePlayer::GetVideoFormat() == eVP6;
    cached->AddPoly(-0.5f, -0.5f, 0.5f, 0.5f, 1.0f, 0.0f, flip ? sv : 0.0f, su, flip ? 0.0f : sv, colours);
    cached->SetTexture(texture);
    cached->Render();
}

// Picks a string's text in order: the localised text of its label, its own text, or the marker for
// a missing translation. Game text skips the label lookup. The output is cut to maxChars - 1
// characters and terminated.
void cFEngRender::GetStringToRender(short *out, FEString *string, int maxChars) {
    if (!out || maxChars <= 0)
        return;
    out[0] = 0;
    if (!string)
        return;
    short scratch[kScratchChars];
    scratch[0] = 0;
    const bool gameText = (string->Flags & FEString::FF_GameText) != 0;
    int found = 0;
    // A string without a label (hash 0xFFFFFFFF) shows its own text only.
    const bool labelled = string->LabelHash != kNoLabel;
    if (!gameText && labelled)
        found = Localize::GetLocalizedWideString(scratch, kScratchChars, string->LabelHash);
    if (!found) {
        const int limit = maxChars < kScratchChars ? maxChars : kScratchChars;
        int n = 0;
        if (const short *own = string->GetString())
            for (; n < limit - 1 && own[n]; ++n)
                scratch[n] = own[n];
        scratch[n] = 0;
        // Text that should be localised but is missing shows the marker.
        if (n > 0 && !gameText && labelled)
            Localize::GetLocalizedWideString(scratch, kScratchChars, kDebugUnlocalized);
    }
    // Forces an end inside the scratch buffer, so the copy below stops even if a lookup filled it
    // completely.
    scratch[kScratchChars - 1] = 0;
    int n = 0;
    for (; n < maxChars - 1 && scratch[n]; ++n)
        out[n] = scratch[n];
    out[n] = 0;
}

void cFEngRender::RenderString(FEString *string, FERenderObject *cached) {
    const FEObjData *d = string->GetObjData();
    FEngFont *font = FindFont(string->Handle);
    if (!d || !font || !font->IsTextureLoaded())
        return;
    if (!cached)
        cached = CreateCachedRender(string, font->Texture.GetTextureInfo());
    else
        cached->Clear();
    float scale = 1.0f;
    using namespace Localize;
    const eLanguages language = GetCurrentLanguage();
    // In these three languages this one font is drawn at double size, through the matrix scale.
    if ((language == eLANGUAGE_KOREAN || language == eLANGUAGE_CHINESE_TRAD ||
         language == eLANGUAGE_CHINESE_SIMP) &&
        string->Handle == kScaledFont)
        scale = 2.0f;
    short text[kScratchChars];
    GetStringToRender(text, string, kScratchChars);
    bMatrix4 m;
    FEColor colour;
    MakeRenderMatrix(d, &m, colour, string->RenderContext, scale);
    ToScreen(m);
    const float width = font->GetLineWidth(text, 0, 0, false);
    // Text that is too wide is squeezed to fit: a width of 400 with MaxWidth 200 gives a factor of
    // 0.5. MaxWidth 0 means no limit, and word-wrapped strings are left alone.
    if (string->MaxWidth != 0 && width > static_cast<float>(string->MaxWidth) &&
        !(string->Format & _FESTRING_FORMAT_WORDWRAP)) {
        bMatrix4 squeeze = kIdentity;
        squeeze.v0.x = static_cast<float>(string->MaxWidth) / width;
        // The squeeze comes before m, so it narrows the text along its own line, even when
        // rotated, and does not scale its position.
        m = Then(squeeze, m);
    }
    font->RenderString(colour, text, string, &m, cached);
}
