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

class ScreenEffectDB {
public:
    ScreenEffectDB();

    View *MyView;
    ScreenEffectInf SE_inf[SE_NUM_TYPES];
    ScreenEffectDef SE_data[SE_NUM_TYPES];
    uint32_t numType[SE_NUM_TYPES];
    float SE_time;
};

// Once per frame before and after the views: the effects' timers and their
// ageing. No effect is raised in this build.
inline void TickSFX() {}
inline void UpdateAllScreenEFX() {}
