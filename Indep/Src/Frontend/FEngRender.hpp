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
    void PackageFinished(FEPackage *) {}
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

    uint32_t mLayersClosed = 0;
    bool mContextReported = false;
};

// The renderer's colour of an engine colour: channels halved (255 becomes
// 127), r in bits 0-7, g 8-15, b 16-23, a 24-31.
unsigned int FEngColorToEpolyColor(const FEColor &colour);
// 0 for 0, else the smallest power of two at least n and at least 2.
unsigned int next_power_of_2(unsigned int n);
void rotate_uvs(bVector2 *uv, float radians, float cx, float cy);

extern float ObjectSortLastZ;
extern FEPackage *ObjectSortRenderingPackage;
