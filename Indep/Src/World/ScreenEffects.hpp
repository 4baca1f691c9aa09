#pragma once
// Full-screen effects of a view: one slot per effect type, aged once per
// frame; the renderer reads the tint and the front-end blur.

#include <cstdint>

class View;

enum ScreenEffectType {
    SE_TINT = 0,
    SE_MOTION_BLUR = 1,
    SE_VISUAL_SIG = 2,
    SE_GLARE = 3,
    SE_FE_BLUR = 4,
    SE_NUM_TYPES = 5,
};

enum ScreenEffectControl {
    SEC_FRAME = 0,
    SEC_BOOLEAN = 1,
    SEC_FUNCTION = 2,
};

struct ScreenEffectInf {
    ScreenEffectControl Controller;
    uint32_t frameNum;
    uint32_t active;
};

struct ScreenEffectDef {
    float r, g, b, a, intensity;
    float data[14];
    void (*UpdateFnc)(ScreenEffectDef *);
};

enum ScreenEffectPalette {
    EFX_CAMERA_FLASH = 0,
    EFX_TUNNEL = 1,
    EFX_UNIQUE = 2,
    EFX_NUMBER = 3,
};

struct ScreenEffectPaletteDef {
    int32_t NumEffects;
    ScreenEffectType SE_type[3];
    ScreenEffectDef SE_Def[3];
    ScreenEffectControl SE_Controller[3];
};
// One entry per palette; none holds an effect.
extern ScreenEffectPaletteDef SE_PaletteFile[EFX_NUMBER];
extern int debugflash;

class ScreenEffectDB {
public:
    ScreenEffectDB();

    // An effect of one frame with that intensity and colour.
    void AddScreenEffect(ScreenEffectType type, float intensity, float r, float g, float b);
    void AddScreenEffect(ScreenEffectType type, const ScreenEffectDef &def, unsigned int replace,
                         ScreenEffectControl control);
    void AddPaletteEffect(ScreenEffectPalette palette);
    void AddPaletteEffect(const ScreenEffectPaletteDef &def);
    // Ages the slots: one-frame and function effects end here.
    void Update(float dt);

    View *MyView;
    ScreenEffectInf SE_inf[SE_NUM_TYPES];
    ScreenEffectDef SE_data[SE_NUM_TYPES];
    uint32_t numType[SE_NUM_TYPES];
    float SE_time;
};

// Before each frame's display: catches up on a frame that was not shown.
void TickSFX();
// After each frame's display: ages the two player views' stores.
void UpdateAllScreenEFX();
inline void InitScreenEFX() {}
