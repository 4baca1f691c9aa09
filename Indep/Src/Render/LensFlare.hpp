#pragma once
// The camera lens flare of the sun: up to 10 sets of up to 15 textured
// elements laid along the line from the sun's screen position through the
// screen centre, stretched, scaled, turned and tinted with the sun's
// distance from the centre and hidden with the sun (each element is an
// occlusion-tested flare at the sun's screen point).

#include "Nokra/bVector.hpp"

#include <cstdint>

struct TextureInfo;
class View;

enum LF_Properties {
    LPROP_Stretch = 0,
    LPROP_Scale = 1,
    LPROP_Rotate = 2,
    LPROP_ColShift = 3,
    LPROP_Fade = 4,
    LPROP_FixedRot = 5,
    LPROP_NUM_PROPERTIES = 6,
};

enum LF_Texture {
    LTEX_BLOB = 0,
    LTEX_HEX = 1,
    LTEX_FLARE_0 = 2,
    LTEX_FLARE_1 = 3,
    LTEX_GLOB = 4,
};

struct eColour {
    float red, green, blue, alpha;
};

struct dataStuff {
    uint32_t modifier;
    float data[6];
};

struct LF_element {
    int32_t active;
    float mSizeX, mSizeY;
    TextureInfo *mTextureInfoP;
    float mXMul, mYMul;
    uint32_t mProperty;
    dataStuff mData[LPROP_NUM_PROPERTIES];
    float calc_scale, calc_rot, calc_stretch;
    bVector2 calc_position;
    eColour calc_colour;
    bVector3 calc_basis_x, calc_basis_y;
    float distC;
};

constexpr int kLensFlareSets = 10;
constexpr int kLensFlareElements = 15;
constexpr int kLensFlareTextures = 9;

class LensFlare {
public:
    LensFlare(unsigned int sets, unsigned int elements);

    void InitElement(unsigned int set, int element, float size_x, float size_y, int texture_index,
                     float x_mul, float y_mul, const char *texture_name);
    void ModifyElement(unsigned int set, unsigned int element, unsigned int property, const void *data);
    void Update(unsigned int set, const bVector3 *sun_position, View *view, float occlusion);
    void Render(unsigned int set);

    float blendModifier;
    float sizeModifier;
    unsigned int NUM_Elements[kLensFlareSets];
    LF_element elements[kLensFlareSets][kLensFlareElements];
    TextureInfo *textureP[kLensFlareSets][kLensFlareTextures];
    float distS;
    uint32_t flag; // 1: the sun is behind the camera or off screen
};

extern LensFlare ScreenLensFlare;
extern float textViewPortX, textViewPortY;
extern int testCenter;
extern float wpx, wpy, wpz;
// The "lensflare" class key.
constexpr uint32_t kLensFlareClassKey = 0x8950FAEA;

void TestLensFlare();
void UpdateLensFlareParameters();
// Asks for the parameters to be read again on the next racing frame.
void RefreshLensFlareParameters();
unsigned int GetCurrentFlareSet();
// Collection name of one set's element: "s%selem%s", each number as two
// digits.
void LensFlareCollectionName(char *out, int size, unsigned int set, unsigned int element);
