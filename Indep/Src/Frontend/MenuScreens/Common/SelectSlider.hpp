#pragma once
// A selector icon that moves along a base object between two margins, with
// optional wrap-around; derived sliders react to a new value in Act.

class FEObject;
class FEString;

class SelectSlider {
public:
    SelectSlider(const char *package, const char *name, float min, float max, float step, float value,
                 bool wrap, float margin);
    virtual ~SelectSlider() = default;
    SelectSlider(const SelectSlider &) = delete;
    SelectSlider &operator=(const SelectSlider &) = delete;

    virtual void Act() {}

    void InitObjects(const char *package, const char *name);
    void InitValues(float min, float max, float step, float value);
    void Update(unsigned message);
    void Draw();
    void SetCurrentValue(float v);
    void HideCursor();
    void ShowCursor();
    float GetValue() const { return fCurValue; }
    float GetMin() const { return fMinValue; }
    float GetMax() const { return fMaxValue; }
    FEObject *GetSelectIcon() const { return pSelectIcon; }

private:
    FEObject *pBase = nullptr;
    FEObject *pSelectIcon = nullptr;
    FEString *pValue = nullptr;
    float fMaxValue = 0.0f;
    float fMinValue = 0.0f;
    float fCurValue = 0.0f;
    float fDesiredValue = 0.0f;
    float fIncrement = 0.0f;
    float fRange = 0.0f;
    bool mWrap = false;
    float fMargin = 0.0f;
};
