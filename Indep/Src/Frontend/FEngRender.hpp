#pragma once
// The front end's renderer: interface engine objects into textured quads of
// the front-end view. Keeps the accumulated transform and colour of each
// group (its render context) and a cached render object per object, drawn
// again unchanged while the object is not dirty.

#include "FEng/FETypeLib.hpp"
#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"

#include <cstdint>

class FEColoredImage;
class FEGroup;
class FEImage;
class FEModel;
class FEMovie;
class FEMultiImage;
class FEObject;
class FEPackage;
class FERenderObject;
class FEString;
struct FEImageData;
struct FEObjData;
struct TextureInfo;

// One object drawn in a frame, as the renderer handed it on: where its
// quads lie on the 640 x 480 view, how opaque the most opaque of them is,
// where the package placed it (its group and its own position), and for a
// string the text it showed.
struct FEDrawnObject {
    static constexpr int kTextChars = 64;
    uint32_t PackageHash;
    uint32_t ObjectHash;
    uint32_t ObjectGUID;
    uint32_t ParentGUID; // 0 at the package's top
    float X, Y;
    uint32_t Type;
    float Left, Top, Right, Bottom;
    uint32_t Colour;  // the colour its first quad is drawn in, 0xAARRGGBB
    int Alpha;        // 0-255 over its quads
    bool Placeholder; // a string showing the missing-text marker
    short Text[kTextChars];
};

struct RenderContext {
    bMatrix4 matrix;
    FEObject *group;
    uint8_t a, r, g, b;
};

class cFEngRender {
public:
    static constexpr int kNumContexts = 350;
    static cFEngRender *mInstance;

    uint32_t Highwater = 0;
    RenderContext RContexts[kNumContexts];

    cFEngRender();
    ~cFEngRender();
    cFEngRender(const cFEngRender &) = delete;
    cFEngRender &operator=(const cFEngRender &) = delete;

    // Entry `index`; an index past the table reads context 0 (no parent).
    RenderContext *GetRenderContext(unsigned short index);
    void GenerateRenderContext(unsigned short index, FEObject *group);
    void PrepForPackage(FEPackage *package);
    // A package may go once drawn: the renderer keeps no pointer to it.
    void PackageFinished(FEPackage *package) {
        if (mPackage == package)
            mPackage = nullptr;
    }
    void AddToRenderList(FEObject *object);
    void RenderObject(FEObject *object);

    void RenderImage(FEImage *image, FERenderObject *cached);
    void RenderCBVImage(FEColoredImage *image, FERenderObject *cached);
    void RenderMultiImage(FEMultiImage *image, FERenderObject *cached);
    void RenderMovie(FEMovie *movie, FERenderObject *cached);
    void RenderString(FEString *string, FERenderObject *cached);
    void RenderModel(FEModel *, FERenderObject *) {}
    void RenderTerritory(FEObject *) {}
    void RenderTerritoryBorder(FEObject *) {}
    void RenderRaceRoute(FEObject *) {}

    void MakeRenderMatrix(const FEObjData *data, bMatrix4 *out, FEColor &colour, int context, float scale);
    FERenderObject *FindCachedRender(FEObject *object);
    FERenderObject *CreateCachedRender(FEObject *object, TextureInfo *texture);
    void RemoveCachedRender(FEObject *object);
    // The text a string object shows, at most maxChars characters and the
    // terminator.
    void GetStringToRender(short *out, FEString *string, int maxChars);

    // Layers closed since construction (each a FinishedRenderingFEngLayer).
    uint32_t GetLayersClosed() const { return mLayersClosed; }

    // What a frame drew, object by object in drawing order: the frame being
    // drawn gathers between BeginFrame and EndFrame, the last whole frame
    // stays readable (at most kMaxDrawn objects a frame are kept).
    static constexpr int kMaxDrawn = 1024;
    void BeginFrame();
    void EndFrame();
    const FEDrawnObject *GetDrawnObjects(int &count) const {
        count = mNumDrawn[mLastFrame];
        return mDrawn[mLastFrame];
    }

private:
    // The image kinds' common start: matrix, texture, emptied cache, fit,
    // the matrix colour on every corner; and their end: the quad over the
    // image's texture coordinates, drawn.
    struct ImageDraw {
        FERenderObject *Cached;
        TextureInfo *Texture;
        float Su, Sv;
        FEColor Colour;
        unsigned int Colours[4];
    };
    ImageDraw BeginImage(FEObject *object, FERenderObject *cached);
    void EndImage(ImageDraw &draw, const FEImageData *data);

    void NoteDrawn(FEObject *object);

    uint32_t mLayersClosed = 0;
    bool mContextReported = false;
    FEPackage *mPackage = nullptr;
    void ReportMissingImage(const FEObject *object);
    FEDrawnObject *mDrawn[2] = {nullptr, nullptr};
    int mNumDrawn[2] = {0, 0};
    int mLastFrame = 1;
    bool mInFrame = false;
};

// The renderer's colour of an engine colour: channels halved (255 becomes
// 127), r in bits 0-7, g 8-15, b 16-23, a 24-31.
unsigned int FEngColorToEpolyColor(const FEColor &colour);
// 0 for 0, else the smallest power of two at least n and at least 2.
unsigned int next_power_of_2(unsigned int n);
void rotate_uvs(bVector2 *uv, float radians, float cx, float cy);

extern float ObjectSortLastZ;
extern FEPackage *ObjectSortRenderingPackage;
