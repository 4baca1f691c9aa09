#pragma once
// Slider value models over package objects: a fill bar with an end cap,
// a handle and a value text, stepped by pad left and right; and the
// two-stage slider that also shows a preview value as a second bar.

class FEImage;
class FEObject;
class FEString;

class cSlider {
public:
    cSlider() = default;
    virtual ~cSlider() = default;
    cSlider(const cSlider &) = delete;
    cSlider &operator=(const cSlider &) = delete;

    // True when the value moved (for pad left and right).
    virtual bool Update(unsigned message);
    virtual void Init(const char *package, const char *name, float min, float max, float step, float value);
    virtual void InitObjects(const char *package, const char *name);
    virtual void InitValues(float min, float max, float step, float value);
    virtual void ToggleVisible(bool visible);
    virtual void Highlight();
    virtual void UnHighlight();
    virtual void Draw();

    void SetValue(float v);
    int GetPercentage();
    float GetValue() const { return fCurValue; }
    float GetPrevValue() const { return fPrevValue; }
    float GetMin() const { return fMinValue; }
    float GetMax() const { return fMaxValue; }
    float GetIncrement() const { return fIncrement; }
    float GetRange() const { return fRange; }
    FEImage *GetFillBar() const { return pFillBar; }
    FEImage *GetFillBarEnd() const { return pFillBarEnd; }
    FEImage *GetBase() const { return pBase; }
    FEObject *GetHandle() const { return pHandle; }
    FEString *GetValueText() const { return pValue; }

protected:
    // A zero range becomes 0 to 1.
    void FixRange();
    void ShowValue();

    FEImage *pBase = nullptr;
    FEImage *pFillBar = nullptr;
    FEImage *pFillBarEnd = nullptr;
    FEObject *pHandle = nullptr;
    FEImage *pLeftCap = nullptr;
    FEImage *pRightCap = nullptr;
    FEString *pValue = nullptr;
    float fMaxValue = 0.0f;
    float fMinValue = 0.0f;
    float fPrevValue = 0.0f;
    float fCurValue = 0.0f;
    float fDesiredValue = 0.0f;
    float fIncrement = 0.0f;
    float fRange = 0.0f;
    float fInnerOffset = 0.0f;
};

class TwoStageSlider : public cSlider {
public:
    using cSlider::Init;
    using cSlider::InitValues;
    void InitObjects(const char *package, const char *name) override;
    void ToggleVisible(bool visible) override;
    void Draw() override;
    void Init(const char *package, const char *name, float min, float max, float step, float value,
              float preview, float previewOffset);
    void InitValues(float min, float max, float step, float value, float preview);
    float GetPreviewValue() const { return fPreviewValue; }
    FEImage *GetPreviewBar() const { return pPreviewBar; }

private:
    FEImage *pPreviewBar = nullptr;
    float fPreviewValue = 0.0f;
    float fPreviewOffset = 0.0f;
};
