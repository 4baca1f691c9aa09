/*
 * Connects the rows of a menu screen to widgets such as sliders and text inputs, and sends pad and
 * keyboard messages to the selected one. Each slot looks up its row's package objects once by
 * numbered name. Attach then copies those pointers into a datum's widget, which draws through
 * them. NotificationMessage scrolls, passes the message to the current datum, or opens and closes
 * text entry, with mKeyboardInputEditing marking the time between opening and finishing.
 */
#include "Frontend/MenuScreens/Common/feUIWidgetMenu.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "FEng/FEObject.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Common/feKeyboardInput.hpp"
#include "Nokra/bStringHash.hpp"

#include <cstdio>

namespace {

constexpr unsigned kEnterComplete = 0x5B481ED5u;
constexpr unsigned kBeginTextEntry = 0x81017864u;
// This and the next value must equal kAcceptedMessage and kCancelledMessage of FEKeyboardInput,
// which queues them when a capture ends.
constexpr unsigned kKeyboardAccepted = 0xDA5B8712u;
constexpr unsigned kKeyboardCancelled = 0xC9D30688u;
constexpr unsigned kMouseChanged = 0x9803F6E2u;

enum class Hash { Upper, Exact };

// Builds the name from the row number and looks it up by one of two hash functions. The caller
// must choose the one that fits the object, or the lookup misses.
FEObject *Named(const char *package, const char *format, int index, Hash how = Hash::Upper) {
    char name[32];
    std::snprintf(name, sizeof name, format, index);
    return FE::Object::FindObject(package, how == Hash::Upper ? FEHashUpper(name) : bStringHash(name));
}

// Gives null for a missing object or one of another type, so the cast is made only after the type
// matches.
template <class T> T *Typed(FEObject *o, unsigned type) {
    return o && o->Type == type ? static_cast<T *>(o) : nullptr;
}

} // namespace

// Prefers the row's highlight object and falls back to its group. The result is null if the
// package has neither.
FEObject *WidgetSlot::RowObject(const char *package, int index) {
    FEObject *o = Named(package, "WIDGET_HIGHLIGHT_%d", index, Hash::Exact);
    return o ? o : Named(package, "WIDGET_GROUP_%d", index, Hash::Exact);
}

WidgetSlot::WidgetSlot(const char *package, FEObject *object, int i)
    : ArraySlot(object), m_pPackageName(package) {
    m_pTitleName = Named(package, "OPTION_NAME_%d", i);
    // Only the slider's name is kept here, since SetSlider takes a name along with the objects.
    std::snprintf(m_szSlider, sizeof m_szSlider, "SLIDER_%d", i);
    m_pBaseSlider = Typed<FEImage>(Named(package, "BASE_SLIDER_%d", i), FE_Image);
    m_pFillbar = Typed<FEImage>(Named(package, "FILLBAR_SLIDER_%d", i), FE_Image);
    m_pLeftArrow = Typed<FEImage>(Named(package, "LEFT_ARROW_%d", i), FE_Image);
    m_pRightArrow = Typed<FEImage>(Named(package, "RIGHT_ARROW_%d", i), FE_Image);
    m_pOptionData = Named(package, "TEXT_GROUP_%d", i);
    m_pOptionDataString = Typed<FEString>(Named(package, "OPTION_DATA_%d", i), FE_String);
    m_pBlinker = Typed<FEImage>(Named(package, "BLINKER_%d", i), FE_Image);
    m_pPercentString = Typed<FEString>(Named(package, "SLIDER_PERCENT_%d", i, Hash::Exact), FE_String);
    m_pUVSlider = Typed<FEImage>(Named(package, "UV_SLIDER_BAR_%d", i, Hash::Exact), FE_Image);
    m_pCursor = Named(package, "SLIDER_CURSOR_%d", i);
    m_pLeftBounds = Named(package, "LEFT_LOCKOUT_%d", i);
    m_pRightBounds = Named(package, "RIGHT_LOCKOUT_%d", i);
    m_pLeftData = Typed<FEString>(Named(package, "SLIDER_LEFT_DATA_%d", i, Hash::Exact), FE_String);
    m_pRightData = Typed<FEString>(Named(package, "SLIDER_RIGHT_DATA_%d", i, Hash::Exact), FE_String);
}

void WidgetSlot::Update(ArrayDatum *datum, bool selected, FEObject *cursor) {
    ArraySlot::Update(datum, selected, cursor);
    if (!datum)
        return;
    // The cast relies on every datum shown in these slots being a WidgetDatum.
    WidgetDatum *w = static_cast<WidgetDatum *>(datum);
    // Comes before the selected-row update so that the datum already has this row when its widget
    // is updated.
    w->SetSlot(this);
    if (selected)
        w->SetSelectedProperties();
}

// Makes the widget draw in this slot's row. Null pointers are copied too, so an object this row
// lacks does not stay set from an earlier row. Nothing is drawn until Show.
void WidgetDatum::Attach(WidgetSlot *slot) {
    if (!m_pWidget || !slot)
        return;
    FEWidget *w = m_pWidget;
    w->m_pPackageName = slot->m_pPackageName;
    w->m_pTitle = slot->m_pTitleName;
    w->m_pData = slot->m_pOptionData;
    w->m_pDataString = slot->m_pOptionDataString;
    w->m_pLeftArrow = slot->m_pLeftArrow;
    w->m_pRightArrow = slot->m_pRightArrow;
    w->m_pBlinker = slot->m_pBlinker;
    w->m_pUVSlider = slot->m_pUVSlider;
    w->m_pCursor = slot->m_pCursor;
    w->m_pRightBounds = slot->m_pRightBounds;
    w->m_pLeftBounds = slot->m_pLeftBounds;
    w->m_pRightData = slot->m_pRightData;
    w->m_pLeftData = slot->m_pLeftData;
    w->SetSlider(slot->m_pBaseSlider, slot->m_pFillbar, nullptr, slot->m_pPercentString, slot->m_szSlider);
}

void WidgetDatum::Show() {
    if (!m_pWidget)
        return;
    // Calls Disable on a widget that already reports itself disabled, so its effect is applied
    // again before each drawing.
    if (!m_pWidget->IsEnabled())
        m_pWidget->Disable();
    m_pWidget->Show();
    m_pWidget->Draw();
}

void WidgetDatum::SetSelectedProperties() {
    if (m_pWidget)
        m_pWidget->UpdateForSelectedProperty();
}

// Plays the arrow's script before the widget handles the message. Unlike the generic version it
// does not call Draw afterwards.
void SliderWidgetDatum::Act(const char *package, unsigned message) {
    if (!m_pWidget || !m_pWidget->IsEnabled())
        return;
    if (message == PAD_LEFT && m_pWidget->m_pLeftArrow)
        FE::Object::SetScript(m_pWidget->m_pLeftArrow, FEHashUpper("Pressed"), true);
    if (message == PAD_RIGHT && m_pWidget->m_pRightArrow)
        FE::Object::SetScript(m_pWidget->m_pRightArrow, FEHashUpper("Pressed"), true);
    m_pWidget->Act(package, message);
}

void InputWidgetDatum::Act(const char *package, unsigned message) {
    if (!m_pWidget || !m_pWidget->IsEnabled())
        return;
    // Messages not listed here, such as PAD_LEFT and PAD_RIGHT, are dropped for input widgets.
    if (message == PAD_UP || message == PAD_DOWN || message == BUTTON_PRESSED || message == kEnterComplete) {
        m_pWidget->Act(package, message);
    } else if (message == kKeyboardAccepted || message == kKeyboardCancelled) {
        m_pWidget->Act(package, message);
        m_pWidget->Draw();
    }
}

void GenericWidgetDatum::Act(const char *package, unsigned message) {
    if (!m_pWidget || !m_pWidget->IsEnabled())
        return;
    m_pWidget->Act(package, message);
    m_pWidget->Draw();
}

ArrayWidgetMenu::ArrayWidgetMenu(ScreenConstructorData *data, int numRows)
    : ArrayScrollerMenu(data, 1, numRows, true, false) {
    // Rows count from 1 because the number becomes part of the object names, so row 1 uses
    // OPTION_NAME_1.
    for (int i = 1; i <= numRows; ++i)
        AddSlot(new WidgetSlot(PackageFilename, WidgetSlot::RowObject(PackageFilename, i), i));
}

void ArrayWidgetMenu::FinishEditingText(unsigned msg, FEObject *, unsigned, unsigned) {
    WidgetDatum *d = Current();
    if (d && d->IsInputWidget()) {
        // The widget gets the message while still in its editing state. The state is cleared
        // afterwards, and the Draw below shows the widget without it.
        d->Act(PackageFilename, msg);
        FEInputWidget *input = static_cast<InputWidgetDatum *>(d)->GetInput();
        if (input) {
            input->SetEditingState(false);
            input->Draw();
        }
    }
    // Cleared even when the current row is not an input widget, so the menu cannot stay in editing
    // mode.
    mKeyboardInputEditing = false;
}

void ArrayWidgetMenu::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    // PAD_UP and PAD_DOWN are not in this list. They skip the scroller's own handler and go to
    // MenuScreen, and the scrolling is done below.
    if (msg == BUTTON_PRESSED || msg == kBeginTextEntry || msg == kKeyboardAccepted ||
        msg == kKeyboardCancelled || msg == kMouseChanged || msg == MOUSE_LEFT_PRESSED)
        ArrayScrollerMenu::NotificationMessage(msg, obj, param1, param2);
    else
        MenuScreen::NotificationMessage(msg, obj, param1, param2);
    // Read after the base handler has run, since that may change the selection.
    WidgetDatum *d = Current();
    switch (msg) {
    case PAD_UP:
    case PAD_DOWN: {
        const bool up = msg == PAD_UP;
        const int index = d ? GetIndex(d) : -1;
        // The list does not wrap. With 5 entries, PAD_DOWN at index 4 or PAD_UP at index 0 only
        // plays a sound, as does an empty list.
        if (!d || GetNumData() == 0 || (up ? index == 0 : index == GetNumData() - 1)) {
            FESound::PlayId(up ? 21 : 20);
            return;
        }
        if (up)
            ScrollUp();
        else
            ScrollDown();
        // Asks for the current datum again because d still points to the row that was left.
        if (WidgetDatum *now = Current(); now && now->IsEnabled())
            now->Act(PackageFilename, msg);
        ArrayScroller::RefreshHeader();
        return;
    }
    case PAD_LEFT:
    case PAD_RIGHT:
    case BUTTON_PRESSED:
    case kEnterComplete:
        if (d)
            d->Act(PackageFilename, msg);
        return;
    case kBeginTextEntry:
        if (d && d->IsInputWidget()) {
            FEInputWidget *w = static_cast<InputWidgetDatum *>(d)->GetInput();
            // Without this flag the later accepted or cancelled message would be ignored.
            mKeyboardInputEditing = true;
            OpenKeyboardFor(*w);
        }
        return;
    case kKeyboardAccepted:
    case kKeyboardCancelled:
        if (mKeyboardInputEditing)
            FinishEditingText(msg, obj, param1, param2);
        return;
    case PAD_BACK:
        if (mKeyboardInputEditing) {
            // CancelInput also queues a cancelled message. FinishEditingText clears the flag right
            // away, so when that message arrives the case above ignores it and the edit is not
            // finished twice.
            gKeyboardManager.CancelInput();
            FinishEditingText(kKeyboardCancelled, obj, param1, param2);
        }
        FE::Button::SetLastButton(PackageFilename, 0);
        return;
    default:
        return;
    }
}
