/*
 * Ties widgets to the rows of an array scroller. A WidgetSlot holds pointers to the package
 * objects of one row, and a WidgetDatum owns the widget that is shown there. SetSlot joins the
 * two, and Act is the entry through which a datum takes a message. The Add...Option methods wrap a
 * widget in the datum type chosen for its kind and hand it to AddDatum.
 */
#pragma once
// A one-column array scroller menu whose rows are widgets: up and down move
// between rows, left, right and button presses go to the current row's
// widget, and text-input rows open the on-screen keyboard.

#include "Frontend/MenuScreens/Common/feArrayScrollerMenu.hpp"
#include "Frontend/MenuScreens/Common/feWidget.hpp"

class FEImage;
class FEObject;
class FEString;

class WidgetSlot : public ArraySlot {
public:
    WidgetSlot(const char *packageName, FEObject *object, int index);
    void Update(ArrayDatum *datum, bool selected, FEObject *cursor) override;

    const char *m_pPackageName;
    FEObject *m_pTitleName = nullptr;
    char m_szSlider[64] = {};
    FEObject *m_pOptionData = nullptr;
    FEString *m_pOptionDataString = nullptr;
    FEImage *m_pLeftArrow = nullptr;
    FEImage *m_pRightArrow = nullptr;
    FEImage *m_pBaseSlider = nullptr;
    FEImage *m_pFillbar = nullptr;
    FEImage *m_pBlinker = nullptr;
    FEString *m_pPercentString = nullptr;
    FEImage *m_pUVSlider = nullptr;
    FEObject *m_pCursor = nullptr;
    FEObject *m_pRightBounds = nullptr;
    FEObject *m_pLeftBounds = nullptr;
    FEString *m_pRightData = nullptr;
    FEString *m_pLeftData = nullptr;

    // The row's own object: its highlight, else its group.
    static FEObject *RowObject(const char *packageName, int index);
};

class WidgetDatum : public ArrayDatum {
public:
    WidgetDatum(unsigned hash, unsigned desc, FEWidget *widget) : ArrayDatum(hash, desc), m_pWidget(widget) {}
    // The datum owns its widget: one passed to an Add...Option method must come from new, must not
    // be deleted elsewhere and must not be added twice.
    ~WidgetDatum() override { delete m_pWidget; }
    void NotificationMessage(unsigned, FEObject *, unsigned, unsigned) override {}
    virtual void Act(const char *packageName, unsigned message) = 0;
    // Attach runs before Show, so that Show already works with the new slot.
    virtual void SetSlot(WidgetSlot *slot) {
        Attach(slot);
        Show();
    }
    virtual void SetSelectedProperties();
    virtual bool IsInputWidget() { return false; }
    virtual void Attach(WidgetSlot *slot);
    virtual void Show();
    FEWidget *GetWidget() const { return m_pWidget; }

    FEWidget *m_pWidget;
};

// The base gets 0 for hash and description, because the widget carries its own m_nTitleHash and
// nDesc.
class SliderWidgetDatum : public WidgetDatum {
public:
    explicit SliderWidgetDatum(FEWidget *widget) : WidgetDatum(0, 0, widget) {}
    void Act(const char *packageName, unsigned message) override;
};

// Inherits the slider's Act, so that method has to cope with a widget that is not an
// FESliderWidget.
class ToggleWidgetDatum : public SliderWidgetDatum {
public:
    using SliderWidgetDatum::SliderWidgetDatum;
};

class InputWidgetDatum : public WidgetDatum {
public:
    explicit InputWidgetDatum(FEInputWidget *widget) : WidgetDatum(0, 0, widget) {}
    void Act(const char *packageName, unsigned message) override;
    bool IsInputWidget() override { return true; }
    // The cast is unchecked. It holds because the constructor takes an FEInputWidget, so m_pWidget
    // must not be replaced by another kind.
    FEInputWidget *GetInput() const { return static_cast<FEInputWidget *>(m_pWidget); }
};

class GenericWidgetDatum : public WidgetDatum {
public:
    explicit GenericWidgetDatum(FEWidget *widget) : WidgetDatum(0, 0, widget) {}
    void Act(const char *packageName, unsigned message) override;
};

class ArrayWidgetMenu : public ArrayScrollerMenu {
public:
    ArrayWidgetMenu(ScreenConstructorData *data, int numRows);

    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    eMenuSoundTriggers NotifySoundMessage(unsigned msg, eMenuSoundTriggers trigger) override {
        return ArrayScrollerMenu::NotifySoundMessage(msg, trigger);
    }
    void RefreshHeader() override { ArrayScrollerMenu::RefreshHeader(); }

    void AddSliderOption(FESliderWidget *widget) { AddDatum(new SliderWidgetDatum(widget)); }
    void AddToggleOption(FEToggleWidget *widget) { AddDatum(new ToggleWidgetDatum(widget)); }
    void AddInputOption(FEInputWidget *widget) { AddDatum(new InputWidgetDatum(widget)); }
    // Buttons and statistics share GenericWidgetDatum.
    void AddButtonOption(FEButtonWidget *widget) { AddDatum(new GenericWidgetDatum(widget)); }
    void AddStatOption(FEStatWidget *widget) { AddDatum(new GenericWidgetDatum(widget)); }
    void AddToggleImageOption(FEToggleImageWidget *widget) { AddDatum(new ToggleWidgetDatum(widget)); }
    void FinishEditingText(unsigned msg, FEObject *obj, unsigned param1, unsigned param2);
    void SetupWidget(FEWidget *) {}

    // The cast is unchecked, so a datum added to this menu must derive from WidgetDatum, as those
    // of the Add...Option methods do. A null current datum comes back as null.
    WidgetDatum *Current() const { return static_cast<WidgetDatum *>(GetCurrentDatum()); }

    bool mKeyboardInputEditing = false;
    int mWidgetIndex = 0;
};
