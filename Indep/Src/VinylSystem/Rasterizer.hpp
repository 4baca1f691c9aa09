#pragma once
// Draws one vinyl into a skin bitmap, a step at a time.

#include "VinylSystem/BitFieldMap.hpp"
#include "VinylSystem/BitMap.hpp"
#include "VinylSystem/CurveP.hpp"
#include "VinylSystem/FloatMap.hpp"
#include "VinylSystem/PathSet.hpp"
#include "VinylSystem/Vinyl.hpp"
#include "VinylSystem/VinylTransform.hpp"

// Writes a path's outline one pixel at a time, dropping the corner of
// every L-shaped step so the outline stays one pixel thin.
class LineWriter {
public:
    int m_LastX = -1, m_LastY = -1;   // the last point
    int m_LastX2 = -1, m_LastY2 = -1; // the one before it

    void Reset() { m_LastX = m_LastY = m_LastX2 = m_LastY2 = -1; }
    void Write(VinylSystem::BitFieldMap *map, int x, int y);
    void Flush(VinylSystem::BitFieldMap *map);
};

namespace VinylSystem {

struct Line {
    bVector2 p0, p1;
};

class Projection {
public:
    float m_Width = 0.0f;
    float m_Height = 0.0f;
    VinylTransform m_Transform;

    void Initialize(int width, int height, const VinylTransform &transform);
    void ProjectPoint(bVector2 &p) const;
};

enum eRasterizationState : int {
    eRS_Started = 0,
    eRS_Init = 1,
    eRS_InitPathSet = 2,
    eRS_DrawPath = 3,
    eRS_DropShadowFromMask = 4,
    eRS_DropShadowGaussian = 5,
    eRS_DropShadowFill = 6,
    eRS_Fill = 7,
    eRS_Gradient = 8,
    eRS_DistTransform = 9,
    eRS_DistTransformGaussian = 10,
    eRS_InnerGlow = 11,
    eRS_InnerShadow = 12,
    eRS_StrokeConvolve = 13,
    eRS_StrokeFill = 14,
    eRS_Finished = 15,
};

class Rasterizer {
public:
    using TickerFunction = unsigned int (*)();

    int m_Width = 0, m_Height = 0;
    int m_AAWidth = 0, m_AAHeight = 0;
    float m_ReNormalize = 0.0f;
    IBitMap *m_pTarget = nullptr;
    Vinyl *m_pVinyl = nullptr;
    VinylTransform m_Transform;
    bool m_Mirror = false;
    bool m_Fast = false;
    ColorPlat m_FastColor{0, 0, 0, 0};
    BitFieldMap m_FillBitField;
    BitFieldMap m_LineBitField;
    BitFieldMap m_StrokeBitField;
    FloatMap m_BlurCanvas;
    Projection m_Projection;
    RasterRect m_DirtyRect4XAA{0xFFFF, 0xFFFF, 0, 0};
    RasterRect m_DirtyRect{0xFFFF, 0xFFFF, 0, 0};
    ColorPlat m_CompareColors[4] = {};
    ColorPlat m_ReplaceColors[4] = {};
    int m_NumReplacementColors = 0;
    eRasterizationState m_CurrentStep = eRS_Started;
    int m_CurrentPathSetIndex = 0;
    RasterRect m_BlurRectSave{0xFFFF, 0xFFFF, 0, 0};
    float m_ThicknessSave = 0.0f;

    Rasterizer() = default;
    void Initialize(int width, int height);
    bool SetBlendBuffer(void *buffer, int size) { return m_BlurCanvas.SetBuffer(buffer, size); }
    bool SetFillBuffer(void *buffer, int size) { return m_FillBitField.SetBuffer(buffer, size); }
    bool SetLineBuffer(void *buffer, int size) { return m_LineBitField.SetBuffer(buffer, size); }
    bool SetStrokeBuffer(void *buffer, int size) { return m_StrokeBitField.SetBuffer(buffer, size); }
    void SetTarget(IBitMap *target) { m_pTarget = target; }
    void SetVinyl(Vinyl *vinyl) { m_pVinyl = vinyl; }
    void SetTransform(const VinylTransform &transform) { m_Transform = transform; }
    void SetMirror(bool mirror) { m_Mirror = mirror; }
    void SetFast(bool fast) { m_Fast = fast; }
    void SetFastColor(ColorPlat colour) { m_FastColor = colour; }
    // At most four pairs are kept.
    void SetReplacementColors(ColorPlat *compare, ColorPlat *replace, int count);
    // The clock the fast mode's budget is measured on (the ticker by default).
    void SetTicker(TickerFunction ticker) { m_Ticker = ticker ? ticker : DefaultTicker(); }

    // Advances the work; true once the vinyl is drawn. Normal mode does one
    // working step a call; fast mode works until budget milliseconds pass.
    bool Step(float budget);
    bool Finished() const { return m_CurrentStep == eRS_Finished; }

    void NextStep();
    bool StepRequiresWork() const;
    void DoCurrentStep();
    void DrawPath(PathSet *pathSet);
    void DrawLine(BitFieldMap *map, Line line);
    void DrawFragment(BitFieldMap *map, Line line);
    ColorPlat GetReplacementColor(ColorPlat colour) const;
    static float EstimateCurveLength(const Segment &segment);

private:
    static TickerFunction DefaultTicker();
    PathSet *CurrentPathSet() const;
    bool Ready() const;
    TickerFunction m_Ticker = DefaultTicker();
};

} // namespace VinylSystem
