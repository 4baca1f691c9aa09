/*
 * Runs scrolling option lists and the menus around them. Options bind themselves to screen objects
 * by numbered names, and VectorScroller lays them out along one axis between book-ends, which let
 * the first and last option reach the centre. A pad message enters
 * VectorScrollerMenu::NotificationMessage, which moves the selection and then passes the message
 * to the new current option. On each tick Update moves AnimateCubic.Val towards the negated offset
 * of that option and repositions the list. Menus call AddOption for their entries first and
 * FinishAddingOptions afterwards, because the back book-ends must come last.
 */
#include "Frontend/MenuScreens/Common/feIconScrollerMenu.hpp"

#include "FEng/FEGroup.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "FEng/FEObject.hpp"
#include "FEng/FEPackage.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Common/feKeyboardInput.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/ISelectablePart.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bStringHash.hpp"
#include "UTL/UFoundation.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned kButtonPressed = 0x0C407210u;
constexpr unsigned kPadLeft = 0x9120409Eu;
constexpr unsigned kPadRight = 0xB5971BF1u;
constexpr unsigned kPadUp = 0x72619778u;
constexpr unsigned kPadDown = 0x911C0A4Bu;
constexpr unsigned kPadAccept = 0x406415E3u;
constexpr unsigned kPadBack = 0x911AB364u;
constexpr unsigned kPadButton1 = 0xC519BFC0u;
constexpr unsigned kTick = 0xC98356BAu;
constexpr unsigned kEnterComplete = 0x5B481ED5u;
constexpr unsigned kMovieComplete = 0xC3960EB9u;
constexpr unsigned kBeginTextEntry = 0x81017864u;
constexpr unsigned kKeyboardAccepted = 0xDA5B8712u;
constexpr unsigned kKeyboardCancelled = 0xC9D30688u;
constexpr unsigned kBeforeHorizontalScroll = 0xC5DAD458u;
constexpr unsigned kTopArrow = 0x0DAEDBDCu;
constexpr unsigned kTutorialGroup = 0x9C7D33FFu;
constexpr unsigned kMovieObject = 0x99344537u;
// Sound messages of the arrows and of the moves (right, left, up, down).
constexpr unsigned kArrowRightSound = 0x637F39CFu;
constexpr unsigned kArrowLeftSound = 0xB56D1ABCu;
// The first two entries are the arrow sounds declared above. WidgetScrollerMenu handles those two
// itself and leaves the rest to the rule in VectorScrollerMenu.
constexpr unsigned kMoveSoundMessages[] = {
    0x637F39CFu, 0xB56D1ABCu, 0xAAD55216u, 0xB568E469u, 0x4AC5E165u, 0x48122792u, 0xB205316Cu, 0x480DF13Fu,
};

// These three are in seconds, as they are compared with differences of Now(). A move runs for 0.3,
// a list with inertia then settles for 0.5, and positioning goes on for 0.5 more before Update
// rests.
constexpr float kFirstPhase = 0.3f;
constexpr float kSecondPhase = 0.5f;
constexpr float kIdleAfter = 0.5f;

// Builds a name from prefix and number, so "%s%d" with OPTION_ and 3 looks up OPTION_3. The format
// must take the string before the number. Names are cut at 31 characters, and a cut name gives a
// different hash.
FEObject *Find(const char *package, const char *format, const char *prefix, int index) {
    char name[32];
    std::snprintf(name, sizeof name, format, prefix, index);
    return FE::Object::FindObject(package, FEHashUpper(name));
}

// An object named by a format of the index alone.
FEObject *Numbered(const char *package, const char *format, int index) {
    char name[48];
    std::snprintf(name, sizeof name, format, index);
    return FE::Object::FindObject(package, FEHashUpper(name));
}

FEImage *NumberedImage(const char *package, const char *format, int index) {
    FEObject *o = Numbered(package, format, index);
    // The type is checked before the cast, so a missing object and an object of another type both
    // come back as null and callers need one test.
    return o && o->Type == FE_Image ? static_cast<FEImage *>(o) : nullptr;
}

float Now() {
    return RealTimer.GetSeconds();
}

// Mixes the byte at shift of two packed colours, with t as the weight of a: 1 gives a and 0 gives
// b. For bytes 200 and 100 and t = 0.25 the result is 50 + 75 = 125. The clamps keep a t outside 0
// to 1 from spilling into the neighbouring byte when the colour is packed again.
unsigned Blend(unsigned a, unsigned b, float t, int shift) {
    const float ca = static_cast<float>((a >> shift) & 0xFF);
    const float cb = static_cast<float>((b >> shift) & 0xFF);
    int v = static_cast<int>(ca * t + cb * (1.0f - t));
    if (v < 0)
        v = 0;
    if (v > 255)
        v = 255;
    return static_cast<unsigned>(v);
}

} // namespace

// ---- options ----

ScrollOption::ScrollOption(unsigned objHash, unsigned nameHash, unsigned descHash, const bool &enabled)
    : ObjHash(objHash), NameHash(nameHash), DescHash(descHash), m_bEnabled(enabled) {}

// Does nothing, so an option kind without its own React ignores input even while it is current.
void ScrollOption::React(const char *, unsigned, FEObject *, unsigned, unsigned) {}

void ScrollOption::GetSize() {
    if (FEngObject)
        FE::Object::GetSize(FEngObject, OrigWidth, OrigHeight);
}

const char *ScrollOption::GetTextString() {
    return Localize::GetLocalizedString(NameHash);
}

void ScrollOption::Show() {
    if (FEngObject)
        FE::Object::SetVisible(FEngObject);
}

void ScrollOption::Hide() {
    if (FEngObject)
        FE::Object::SetInvisible(FEngObject);
}

bool ScrollOption::IsVisible() const {
    // Bit 0 of Flags marks a hidden object. An option without an object counts as not visible.
    return FEngObject && (FEngObject->Flags & 1u) == 0;
}

// Takes the size and colour before the scroller changes them. PositionOption scales from OrigWidth
// and OrigHeight, so measuring an object already scaled would make the shrinking add up. The
// object must not be null; the SetFEngObject methods check it first.
void ScrollOption::Record(FEObject *obj) {
    FEngObject = obj;
    FE::Object::GetSize(obj, OrigWidth, OrigHeight);
    OriginalColor = static_cast<uint32_t>(FE::Object::GetObjectColor(obj));
}

IconOption::IconOption(unsigned objHash, unsigned nameHash, unsigned descHash, const bool &enabled)
    : ScrollOption(objHash, nameHash, descHash, enabled) {
    ScrollType = SCROLL_ICON;
}

bool IconOption::SetFEngObject(const char *package, const char *prefix, const int &index, const int &) {
    FEObject *obj = Find(package, "%s%d", prefix, index);
    if (!obj || obj->Type != FE_Image)
        return false;
    m_pIconObject = static_cast<FEImage *>(obj);
    FE::Image::SetTextureHash(m_pIconObject, ObjHash);
    Record(obj);
    // An option starts hidden, and ClipEdges shows it once its position falls inside the scroll
    // region.
    Hide();
    return true;
}

void IconOption::React(const char *, unsigned message, FEObject *, unsigned, unsigned) {
    // kPadAccept is not tested here because the menu turns it into kButtonPressed before it
    // reaches the option.
    if (m_bEnabled && message == kButtonPressed && FEManager::mInstance)
        FEManager::mInstance->OnOptionSelected(DescHash, FEStateManager::PAD_BUTTON_PRESSED);
}

TextOption::TextOption(unsigned nameHash, unsigned descHash, const bool &enabled, const bool &showImage)
    : ScrollOption(0, nameHash, descHash, enabled), m_bShowImage(showImage) {
    ScrollType = SCROLL_TEXT;
    // There is no screen object yet, so this call just stores the flag. SetFEngObject calls Enable
    // again to play the matching script.
    Enable(enabled);
}

TextOption::TextOption(const char *text, unsigned descHash, const bool &enabled, const bool &showImage)
    : TextOption(0u, descHash, enabled, showImage) {
    // The zero name hash given above makes GetTextString return this buffer instead of a localized
    // string. Longer text is cut to fit, and null becomes empty.
    std::snprintf(m_szText, sizeof m_szText, "%s", text ? text : "");
}

void TextOption::WriteText(const char *text) {
    if (FEngObject && FEngObject->Type == FE_String)
        FE::String::PrintfText(FEngObject, text ? text : "");
}

// Binds the row object and its optional text and image parts, each looked up under two names:
// OPTION_3_text first, then OPTION_text_3. A missing part leaves a null pointer and is not a
// failure; a missing row object is one.
bool TextOption::SetFEngObject(const char *package, const char *prefix, const int &index, const int &style) {
    FEObject *obj = Find(package, "%s%d", prefix, index);
    if (!obj)
        return false;
    FEngObject = obj;
    // The text must be written before Record below, because the width of the row follows from its
    // text and ClipEdges relies on that width.
    WriteText(GetTextString());
    m_nSytle = style;
    FEObject *s = Find(package, "%s%d_text", prefix, index);
    if (!s)
        s = Find(package, "%stext_%d", prefix, index);
    m_pStringObject = s && s->Type == FE_String ? static_cast<FEString *>(s) : nullptr;
    FEObject *i = Find(package, "%s%d_image", prefix, index);
    if (!i)
        i = Find(package, "%simage_%d", prefix, index);
    m_pImgObject = i && i->Type == FE_Image ? static_cast<FEImage *>(i) : nullptr;
    Record(obj);
    Hide();
    Enable(m_bEnabled);
    return true;
}

void TextOption::React(const char *, unsigned message, FEObject *, unsigned, unsigned) {
    if (m_bEnabled && message == kButtonPressed && FEManager::mInstance)
        FEManager::mInstance->OnOptionSelected(DescHash, FEStateManager::PAD_BUTTON_PRESSED);
}

// Puts back the full text, which ClipEdges may have shortened, and hides the row. The next
// positioning pass shows it again if it lies in the region.
void TextOption::ResetFengContents() {
    WriteText(GetTextString());
    Hide();
}

void TextOption::ShowImage() {
    if (m_bShowImage && m_pImgObject)
        FE::Object::SetScript(m_pImgObject, FEHashUpper("APPEAR"), true);
}

void TextOption::GetSize() {
    FE::Object::GetSize(FEngObject, OrigWidth, OrigHeight);
}

const char *TextOption::GetTextString() {
    return NameHash != 0 ? Localize::GetLocalizedString(NameHash) : m_szText;
}

void TextOption::Enable(const bool &on) {
    m_bEnabled = on;
    if (FEngObject)
        FEngObject->SetScript(FEHashUpper(on ? "INIT" : "GREY"), false);
}

CarPartTextOption::CarPartTextOption(unsigned nameHash, unsigned descHash, ISelectablePart *part,
                                     const bool &enabled, const bool &showImage, bool previewSelection)
    : TextOption(nameHash, descHash, enabled, showImage), mPart(part), mPreviewSelection(previewSelection) {
    // The subtype lets UpdateFade cast a text option back to this class, so it must be set on car
    // part options alone.
    m_SubType = SCROLL_CARPART;
}

CarPartTextOption::~CarPartTextOption() {
    // The option owns its part. Since the scroller deletes options, a part must not be shared by
    // two of them or deleted elsewhere.
    delete mPart;
}

bool CarPartTextOption::SetFEngObject(const char *package, const char *prefix, const int &index,
                                      const int &style) {
    mLeftIcon = NumberedImage(package, "Locked_Fabricator_New_Icon_%d", index);
    mCheckMarkIcon = NumberedImage(package, "Check_Mark_%d", index);
    return TextOption::SetFEngObject(package, prefix, index, style);
}

namespace {

// Shows an icon with a texture and colour (kept in stored), or hides it.
void ShowIcon(FEImage *icon, bool shown, const char *texture, uint32_t colour, uint32_t &stored) {
    if (!icon)
        return;
    if (!shown) {
        FE::Object::SetInvisible(icon);
        return;
    }
    FE::Image::SetTextureHash(icon, bStringHash(texture));
    // The colour is kept because FadeCarPartIcons later repaints the icon with a changed alpha and
    // needs the full colour to return to.
    stored = colour;
    FE::Object::SetColor(icon, colour);
    FE::Object::SetVisible(icon);
}

} // namespace

void CarPartTextOption::ResetFengContents() {
    TextOption::ResetFengContents();
    ShowIcon(mLeftIcon, IsLocked(), "Locked_Icon_Small", kLockedColor, mLeftIconColor);
    if (!mCheckMarkIcon)
        return;
    // A part in the cart counts as installed, so it takes the installed look.
    uint32_t colour = 0;
    // The order decides the look: a part both installed and in the inventory takes the installed
    // colour. A part that is neither leaves 0, which hides the mark.
    if (gCarCustomizeManager.IsPartInstalled(mPart))
        colour = kInstalledColor;
    else if (gCarCustomizeManager.IsPartInInventory(mPart))
        colour = kOwnedColor;
    ShowIcon(mCheckMarkIcon, colour != 0, "Check_Mark", colour, mCheckMarkIconColor);
}

void CarPartTextOption::React(const char *package, unsigned message, FEObject *object, unsigned param1,
                              unsigned param2) {
    // The base call comes first, so the manager has been told of a button press before the icons
    // and the cost are read again below.
    TextOption::React(package, message, object, param1, param2);
    switch (message) {
    case kPadUp:
    case kPadDown:
    case kPadLeft:
    case kPadRight:
    case kEnterComplete:
        // The menu moves the selection before it passes on a pad move, so this runs on the option
        // just arrived at and previews its part.
        if (mPreviewSelection && mPart)
            mPart->Preview(true);
        RefreshCost(package);
        RefreshButtonHint(package);
        break;
    case kPadAccept:
    case kButtonPressed:
        ResetFengContents();
        // ResetFengContents has just hidden the row, so it must be shown again at once.
        Show();
        RefreshCost(package);
        break;
    default:
        break;
    }
}

bool CarPartTextOption::IsLocked() {
    return mPart && !mPart->GetIsUnlocked();
}

void CarPartTextOption::RefreshButtonHint(const char *package) {
    if (mPart)
        FE::String::SetLanguageHash(package, FE::String::HashString("GROUP_TEXT_PLAYER_STAT"),
                                    mPart->GetActionLanguageHash());
}

// Keeps the hash as the title and leaves the object and description hashes at 0; the description
// reported to the manager comes from the widget's nDesc instead. The option takes ownership of the
// widget.
WidgetOption::WidgetOption(unsigned hash, FEWidget *widget)
    : ScrollOption(0, hash, 0, true), m_pWidget(widget) {
    ScrollType = SCROLL_WIDGET;
}

WidgetOption::~WidgetOption() {
    delete m_pWidget;
}

bool WidgetOption::SetFEngObject(const char *package, const char *prefix, const int &index, const int &) {
    FEObject *obj = Find(package, "%s%d", prefix, index);
    if (!obj)
        return false;
    Record(obj);
    // Attach must come before Enable, which passes the state on to the widget and so needs it to
    // have its screen objects.
    Attach(package, index);
    Enable(m_bEnabled);
    Hide();
    return true;
}

// Hands the widget the objects of its row by number: row 2 gets OPTION_NAME_2, BASE_SLIDER_2 and
// so on. Objects that are missing or of the wrong type arrive as null.
void WidgetOption::Attach(const char *package, int index) {
    if (!m_pWidget)
        return;
    auto numbered = [&](const char *format) { return Numbered(package, format, index); };
    auto image = [&](const char *format) { return NumberedImage(package, format, index); };
    m_pWidget->m_pPackageName = package;
    m_pWidget->m_pTitle = numbered("OPTION_NAME_%d");
    m_pSliderPercentage = numbered("OPTION_PERCENT_AMOUNT_%d");
    // A package without a percentage text per row can have a single shared one, which this falls
    // back to.
    if (!m_pSliderPercentage)
        m_pSliderPercentage = FE::Object::FindObject(package, FEHashUpper("ACTIVE_REGION_AMOUNT"));
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "SLIDER_%d", index);
    m_pWidget->SetSlider(image("BASE_SLIDER_%d"), image("FILLBAR_SLIDER_%d"), image("FILLBAREND_SLIDER_%d"),
                         m_pSliderPercentage, prefix);
    m_pWidget->m_pData = numbered("TEXT_GROUP_%d");
    FEObject *ds = numbered("OPTION_DATA_%d");
    m_pWidget->m_pDataString = ds && ds->Type == FE_String ? static_cast<FEString *>(ds) : nullptr;
    m_pWidget->m_pDataBackground = image("TEXT_UNDER_%d");
    m_pWidget->m_pBlinker = image("BLINKER_%d");
    // The arrows carry no number: the widgets of a package share one pair. ResetScrollCenter keeps
    // it level with the centre row.
    m_pWidget->m_pLeftArrow = FE::Object::FindObject(package, FEHashUpper("LEFT_ARROW"));
    m_pWidget->m_pRightArrow = FE::Object::FindObject(package, FEHashUpper("RIGHT_ARROW"));
}

void WidgetOption::React(const char *package, unsigned message, FEObject *, unsigned, unsigned) {
    if (!IsEnabled() || !m_pWidget)
        return;
    // The widget acts before the manager is told, so the manager sees the new value. Up and down
    // are reported too; they arrive after the move, so nDesc belongs to the widget just reached.
    m_pWidget->Act(package, message);
    if ((message == kPadLeft || message == kPadRight || message == kPadUp || message == kPadDown ||
         message == kButtonPressed) &&
        FEManager::mInstance)
        FEManager::mInstance->OnWidgetValueChanged(m_pWidget->nDesc, message);
}

void WidgetOption::SetSelectedProperties() {
    if (m_pWidget)
        m_pWidget->UpdateForSelectedProperty();
}

void WidgetOption::Enable(const bool &on) {
    m_bEnabled = on;
    if (!m_pWidget)
        return;
    if (on)
        m_pWidget->Enable(true);
    else
        m_pWidget->Disable();
}

bool WidgetOption::IsEnabled() {
    // The widget's own state wins over m_bEnabled, which counts only for an option without a
    // widget.
    return m_pWidget ? m_pWidget->IsEnabled() : m_bEnabled;
}

void WidgetOption::Show() {
    ScrollOption::Show();
    if (m_pWidget) {
        m_pWidget->Show();
        m_pWidget->Draw();
    }
}

// A filler row that pads one end of the list. posIndex counts from 1 within its end and becomes
// part of the object name.
FEScrollyBookEnd::FEScrollyBookEnd(unsigned objHash, const eScrollType &scrollerType, const eBookendPos &pos,
                                   const int &posIndex)
    : ScrollOption(objHash, 0, 0xFFFFFFFFu, true), m_ScrollerType(scrollerType), m_BookendPos(pos),
      m_nPosIndex(posIndex) {
    ScrollType = SCROLL_BOOKEND;
}

// Looks for a name tied to its end first, then for one numbered across both ends. With four
// book-ends, the first at the back tries OPTION_bookend_bottom_1 and then OPTION_bookend_3.
bool FEScrollyBookEnd::SetFEngObject(const char *package, const char *prefix, const int &index, const int &) {
    FEObject *obj = nullptr;
    if (m_BookendPos == BP_FRONT)
        obj = Find(package, "%sbookend_top_%d", prefix, m_nPosIndex);
    else if (m_BookendPos == BP_BACK)
        obj = Find(package, "%sbookend_bottom_%d", prefix, m_nPosIndex);
    if (!obj)
        obj = Find(package, "%sbookend_%d", prefix, index);
    if (!obj)
        return false;
    // A hash of 0 keeps the texture the object already has, which is how widget lists ask for
    // plain book-ends.
    if (ObjHash != 0 && obj->Type == FE_Image)
        FE::Image::SetTextureHash(static_cast<FEImage *>(obj), ObjHash);
    Record(obj);
    Hide();
    return true;
}

// Recolours the strings of a group and passes over other objects. Strings whose red, green and
// blue are 0 keep their colour, so a string once painted black is no longer recoloured either.
bool FEngSetColorForStringOnly::Callback(FEObject *object) {
    if (object && object->Type == FE_String &&
        (static_cast<uint32_t>(FE::Object::GetObjectColor(object)) & 0xFFFFFFu) != 0)
        FE::Object::SetColor(object, color);
    return true;
}

// ---- scroller ----

VectorScroller::VectorScroller(const char *packageName, const char *masterName, const char *buttonName,
                               const char *scrollRegionName, const eScrollType &type, const int &style,
                               const int &numBookEnds)
    : MasterHash(FEHashUpper(masterName)), pPackageName(packageName), pButtonName(buttonName),
      pScrollRegionName(scrollRegionName), iNumBookEnds(numBookEnds), HeadBookEnd(OptionsList.EndOfList()),
      TailBookEnd(OptionsList.EndOfList()), ScrollBar(packageName, "ScrollBar", false, false, true),
      m_nStyle(style), m_pCurrentOptionsList(&OptionsList), m_eScrollType(type) {
    AnimateCubic.duration = 1.0f;
    AnimateCubic.flags = 1;
    if (FEObject *master = FE::Object::FindObject(packageName, MasterHash)) {
        MasterColor = static_cast<uint32_t>(FE::Object::GetObjectColor(master));
        // UpdateFade takes the alpha of the current text row from MasterColor, so an alpha of 0
        // would make that row vanish. 0x00FFCC00 becomes 0xFFFFCC00.
        if ((MasterColor >> 24) == 0)
            MasterColor |= 0xFF000000u;
    }
}

VectorScroller::~VectorScroller() {
    // Deletes the scroller's own list. A list lent through SetCurrentScrollList is not touched
    // here and stays with its owner.
    OptionsList.DeleteAllElements();
}

void VectorScroller::Initialize() {
    m_pObjScrollRegion = FE::Object::FindObject(pPackageName, FEHashUpper(pScrollRegionName));
    if (m_pObjScrollRegion) {
        FE::Object::GetCenter(m_pObjScrollRegion, fScrollCenterX, fScrollCenterY);
        FE::Object::GetSize(m_pObjScrollRegion, fScrollRegionWidth, fScrollRegionHeight);
        // Passing the region's present length leaves the region where it is, but lines up the
        // objects that belong to it, such as the cursor of an icon list, with its centre.
        ResetScrollCenter(IsHorizontal() ? fScrollRegionWidth : fScrollRegionHeight);
    }
    AnimateCubic.flags = 0;
    AnimateCubic.duration = kFirstPhase;
    m_pIndexString = FE::String::FindString(pPackageName, FEHashUpper("X_OF_TEXT"));
    m_pIndexStringShadow = FE::String::FindString(pPackageName, FEHashUpper("X_OF_SHADOW"));
    m_pTotalItemsString = FE::String::FindString(pPackageName, FEHashUpper("OF_X_TEXT"));
    m_pTotalItemsStringShadow = FE::String::FindString(pPackageName, FEHashUpper("OF_X_SHADOW"));
    m_pCurrentOptionsList = &OptionsList;
}

// HeadBookEnd is the last front book-end, or the end marker of the list when there is none; in
// both cases the next node is the first real option. Reaching the end marker or the first back
// book-end means there is no option, and null is returned.
ScrollOption *VectorScroller::FirstContent() const {
    bNode *n = HeadBookEnd->GetNext();
    if (n == m_pCurrentOptionsList->EndOfList() || n == TailBookEnd)
        return nullptr;
    return static_cast<ScrollOption *>(n);
}

// Mirrors FirstContent. Until AddFinalBookEnds has run, TailBookEnd is the end marker, so the node
// before it is the option added last.
ScrollOption *VectorScroller::LastContent() const {
    bNode *n = TailBookEnd->GetPrev();
    if (n == m_pCurrentOptionsList->EndOfList() || n == HeadBookEnd)
        return nullptr;
    return static_cast<ScrollOption *>(n);
}

void VectorScroller::AddInitialBookEnds(unsigned objHash) {
    // Half of the book-ends go to each end. AddOption lowers iNumBookEnds by 2 when an object is
    // missing, and the loop reads it afresh: of four, if the second front one is not found, two
    // remain and the back end gets one to match.
    for (int i = 1; i <= iNumBookEnds / 2; ++i)
        AddOption(new FEScrollyBookEnd(objHash, m_eScrollType, BP_FRONT, i));
    HeadBookEnd = m_pCurrentOptionsList->bList::GetTail();
}

void VectorScroller::AddFinalBookEnds(unsigned objHash) {
    // Remembers the last real option before book-ends are added behind it. The step forward after
    // the loop then lands on the first back book-end, or on the end marker if none was added.
    TailBookEnd = m_pCurrentOptionsList->bList::GetTail();
    for (int i = 1; i <= iNumBookEnds / 2; ++i)
        AddOption(new FEScrollyBookEnd(objHash, m_eScrollType, BP_BACK, i));
    TailBookEnd = TailBookEnd->GetNext();
}

// Takes ownership of the option. If its screen object is missing the option is deleted and null
// returned, so a caller must not touch its pointer after a null result.
ScrollOption *VectorScroller::AddOption(ScrollOption *option) {
    if (!option)
        return nullptr;
    if (option->GetType() == SCROLL_BOOKEND) {
        if (!option->SetFEngObject(pPackageName, pButtonName, m_nBookendIndexToAdd + 1, 0)) {
            delete option;
            iNumBookEnds -= 2;
            return nullptr;
        }
        ++m_nBookendIndexToAdd;
    } else {
        // Objects are numbered from 1 and front book-ends do not count. With four book-ends the
        // first real option is added when the counter is 2, and 2 - 2 + 1 gives OPTION_1.
        const int index = m_nOptionIndexToAdd - iNumBookEnds / 2 + 1;
        if (!option->SetFEngObject(pPackageName, pButtonName, index, m_nStyle)) {
            delete option;
            return nullptr;
        }
    }
    const float size = Extent(option);
    // fCurrentAddPos runs along the list and each option sits at its own centre. With sizes of 100
    // and a spacing of 10 the centres are 0, 110 and 220. The first element skips its leading half
    // so that the list starts at 0.
    if (m_nOptionIndexToAdd > 0)
        fCurrentAddPos += size / 2.0f;
    (IsHorizontal() ? option->XPos : option->YPos) = fCurrentAddPos;
    fCurrentAddPos += size / 2.0f + m_fSpacing;
    m_pCurrentOptionsList->AddTail(option);
    // The counter includes book-ends, so with four of them a current option is chosen at the
    // earliest when the fifth element goes in. SetInitialOption settles the selection later.
    if (!pCurrentNode && m_nOptionIndexToAdd >= iNumBookEnds) {
        pCurrentNode = FirstContent();
        if (pCurrentNode)
            FE::Button::SetCurrentButton(pPackageName, pCurrentNode->GetFEngObject(), true);
    }
    ++m_nOptionIndexToAdd;
    return option;
}

// Hides the options before deleting them, because the screen objects stay in the package and would
// otherwise remain visible with nobody to move them. This empties the list now in use, even one
// lent through SetCurrentScrollList.
void VectorScroller::RemoveAll() {
    for (ScrollOption *o : *m_pCurrentOptionsList)
        o->Hide();
    m_pCurrentOptionsList->DeleteAllElements();
    pCurrentNode = nullptr;
    pPrevSelectedNode = nullptr;
    m_nOptionIndexToAdd = 0;
    m_nBookendIndexToAdd = 0;
    iCurSelectedIndex = 0;
    fCurrentAddPos = 0.0f;
    // The book-end budget is kept; the pointers go back to the head so that
    // no freed option is named.
    HeadBookEnd = TailBookEnd = m_pCurrentOptionsList->EndOfList();
}

// Moves the pointers off the option before freeing it. When the current option is removed no other
// takes its place, so Update and Act do nothing until the caller selects one.
void VectorScroller::RemoveOption(ScrollOption *o) {
    if (!o || !m_pCurrentOptionsList->IsInList(o))
        return;
    if (o == HeadBookEnd)
        HeadBookEnd = o->GetPrev();
    if (o == TailBookEnd)
        TailBookEnd = o->GetNext();
    if (o == pCurrentNode)
        pCurrentNode = nullptr;
    if (o == pPrevSelectedNode)
        pPrevSelectedNode = nullptr;
    m_pCurrentOptionsList->Remove(o);
    delete o;
}

ScrollOption *VectorScroller::GetOptionByTitleHash(const unsigned &hash) {
    // The first match wins. Book-ends and options with literal text have a title hash of 0, so a
    // search for 0 does not single out an option.
    for (ScrollOption *o : *m_pCurrentOptionsList)
        if (o->NameHash == hash)
            return o;
    return nullptr;
}

void VectorScroller::Update() {
    if (m_pCurrentOptionsList->IsEmpty() || !pCurrentNode)
        return;
    // The fade counts calls and not seconds: each tick changes fCurFadeTime by 1. PositionOption
    // turns it into a share of fMaxFadeTime.
    if (bFadingInOnLoad) {
        fCurFadeTime += 1.0f;
        if (fCurFadeTime >= fMaxFadeTime) {
            fCurFadeTime = fMaxFadeTime;
            bFadingInOnLoad = false;
        }
    } else if (bFadingOutOnExit) {
        fCurFadeTime -= 1.0f;
        if (fCurFadeTime < 0.0f)
            fCurFadeTime = 0.0f;
    }
    const float now = Now();
    const bool inertia = (m_nStyle & SS_APPLY_INERTIA) != 0;
    if (bJustScrolled) {
        m_fAnimStartTime = now;
        bJustScrolled = false;
        ScrollBar.Update(1, m_nOptionIndexToAdd - iNumBookEnds, iCurSelectedIndex - iNumBookEnds,
                         iCurSelectedIndex - iNumBookEnds);
        // With inertia the list first aims past the option. For an offset of 110 and an inertia
        // value of 25 the target is -135, and the second phase brings it back to -110.
        const float target = -(Offset(pCurrentNode) + (inertia ? m_fInertiaValue : 0.0f));
        AnimateCubic.ValDesired = target;
        if (target != AnimateCubic.Val)
            AnimateCubic.state = tCubic1D::STATE_NEW_TARGET;
        m_bAnimComplete = false;
    }
    float d = kFirstPhase;
    // Ends the first phase. m_bAnimComplete stays set until the next scroll, so the settling phase
    // of an inertia list starts once per move.
    if (!m_bAnimComplete && now - m_fAnimStartTime >= kFirstPhase) {
        m_bAnimComplete = true;
        if (inertia) {
            d = kSecondPhase;
            m_fAnimStartTime = now;
            AnimateCubic.duration = kSecondPhase;
            AnimateCubic.flags = 0;
            const float target = -Offset(pCurrentNode);
            AnimateCubic.ValDesired = target;
            if (target != AnimateCubic.Val)
                AnimateCubic.state = tCubic1D::STATE_NEW_TARGET;
        }
    }
    // Stops moving objects once the list has come to rest. d is local and is 0.3 again on the next
    // tick, so work ends 0.8 seconds after the last start time, which still covers a settling
    // phase of 0.5. IsIdle uses the same sum.
    if (now - m_fAnimStartTime > d + kIdleAfter)
        return;
    // Draws with the value from the last step and then advances it, so the new value shows on the
    // next tick that gets here.
    SetOptionsPosition();
    cPoint::SplineSeek(&AnimateCubic, RealTimeElapsed, 0.0f, 0.0f);
}

bool VectorScroller::IsIdle() const {
    return m_bAnimComplete && !bJustScrolled && Now() - m_fAnimStartTime > kFirstPhase + kIdleAfter;
}

void VectorScroller::Act(unsigned message, FEObject *object, unsigned param1, unsigned param2) {
    if (pCurrentNode)
        pCurrentNode->React(pPackageName, message, object, param1, param2);
}

bool VectorScroller::SetSelection(ScrollOption *option) {
    if (!option) {
        AssertMessage("VectorScroller: Try to set the NULL option. Check your item addition.");
        return false;
    }
    const int index = GetOptionIndex(option);
    // A front book-end has a negative index and is refused: with four book-ends the first node
    // gives 0 - 2 = -2. An option that is not in the list gives -1.
    if (index < 0 || index > m_nOptionIndexToAdd)
        return false;
    // Clears the state of all buttons before setting the new one. The other way round, the new
    // option would lose its state again.
    for (ScrollOption *o : *m_pCurrentOptionsList)
        if (o->GetFEngObject())
            FE::Button::SetButtonState(pPackageName, o->GetFEngObject()->NameHash, false);
    pCurrentNode = option;
    iCurSelectedIndex = index;
    if (option->GetFEngObject())
        FE::Button::SetButtonState(pPackageName, option->GetFEngObject()->NameHash, true);
    // A disabled option can still be selected, but the manager is not told that it was
    // highlighted.
    if (option->IsEnabled()) {
        FE::Button::SetCurrentButton(pPackageName, option->GetFEngObject(), true);
        if (FEManager::mInstance)
            FEManager::mInstance->OnOptionHighlighted(option->DescHash);
    } else {
        FE::Button::SetCurrentButton(pPackageName, option->GetFEngObject(), false);
    }
    option->SetSelectedProperties();
    // The count leaves out the book-ends, so nine nodes with four book-ends show as 5. The
    // position is written from 1, so index 0 shows as 1.
    const int count = m_pCurrentOptionsList->CountElements() - iNumBookEnds;
    for (FEString *s : {m_pIndexString, m_pIndexStringShadow})
        if (s)
            FE::String::Printf(s, "{0:d}", index + 1);
    for (FEString *s : {m_pTotalItemsString, m_pTotalItemsStringShadow})
        if (s)
            FE::String::Printf(s, "{0:d}", count);
    return true;
}

// Stores the old option before SetSelection replaces it, since UpdateFade blends colours between
// the two. Nothing moves here; bJustScrolled makes the next Update start the animation.
void VectorScroller::MoveTo(ScrollOption *option) {
    pPrevSelectedNode = pCurrentNode;
    SetSelection(option);
    bJustScrolled = true;
}

void VectorScroller::Scroll(eScrollDir dir) {
    if (m_pCurrentOptionsList->IsEmpty())
        return;
    ScrollOption *target = nullptr;
    if (pCurrentNode) {
        if (dir == eSD_PREV && pCurrentNode != FirstContent())
            target = pCurrentNode->GetPrev();
        else if (dir == eSD_NEXT && pCurrentNode != LastContent())
            target = pCurrentNode->GetNext();
    }
    // There is nowhere to go, at an end or without a current option. The selection stays, and a
    // message goes to the package instead.
    if (!target) {
        if (cFEng::mInstance)
            cFEng::mInstance->QueuePackageMessage(kEndOfScroller, pPackageName, nullptr);
    } else {
        MoveTo(target);
    }
    // Runs after the move, so the size is that of the option arrived at. The overshoot is a
    // quarter of it, signed by direction: a size of 80 gives -20 going back and 20 going forward.
    if ((m_nStyle & SS_APPLY_INERTIA) && pCurrentNode && (dir == eSD_PREV || dir == eSD_NEXT))
        m_fInertiaValue = 0.25f * Extent(pCurrentNode) * (dir == eSD_PREV ? -1.0f : 1.0f);
}

void VectorScroller::ScrollWrapped(eScrollDir dir) {
    if (m_pCurrentOptionsList->IsEmpty() || !pCurrentNode)
        return;
    ScrollOption *first = FirstContent();
    ScrollOption *last = LastContent();
    ScrollOption *target = nullptr;
    if (dir == eSD_PREV)
        target = pCurrentNode == first ? last : pCurrentNode->GetPrev();
    else if (dir == eSD_NEXT)
        target = pCurrentNode == last ? first : pCurrentNode->GetNext();
    // In a list with one option the target is that option itself; skipping it keeps a press from
    // counting as a scroll.
    if (target && target != pCurrentNode)
        MoveTo(target);
}

ScrollOption *VectorScroller::GetOption(int index) {
    if (index < 0)
        return nullptr;
    // Callers count real options from 0, so the front book-ends are added here. The range test
    // covers the whole list, which means an index just past the last option yields a back
    // book-end.
    const int position = index + iNumBookEnds / 2;
    if (position >= m_pCurrentOptionsList->CountElements())
        return nullptr;
    return m_pCurrentOptionsList->GetNode(position);
}

int VectorScroller::GetOptionIndex(const ScrollOption *option) {
    if (!option)
        return -1;
    // TraversebList counts from 1 and gives 0 for an absent node. With four book-ends, position 3
    // becomes 3 - 1 - 2 = 0, the first real option.
    const int position = m_pCurrentOptionsList->TraversebList(option);
    if (position == 0)
        return -1;
    return position - 1 - iNumBookEnds / 2;
}

int VectorScroller::GetOptionIndex(int descHash) {
    for (ScrollOption *o : *m_pCurrentOptionsList)
        if (o->DescHash == static_cast<unsigned>(descHash))
            return GetOptionIndex(o);
    return -1;
}

bool VectorScroller::AtHead() const {
    return pCurrentNode && pCurrentNode == FirstContent();
}

bool VectorScroller::AtTail() const {
    return pCurrentNode && pCurrentNode == LastContent();
}

// Jumps to an option without animation, for use when a list is first shown. An index whose
// position lies outside the list changes nothing.
void VectorScroller::SetInitialOption(int index) {
    const int position = index + iNumBookEnds / 2;
    if (position < 0 || position >= m_pCurrentOptionsList->CountElements())
        return;
    ScrollOption *node = m_pCurrentOptionsList->GetNode(position);
    // An index that lands on a book-end selects the last real option instead, so a book-end does
    // not become current here.
    if (node->GetType() == SCROLL_BOOKEND) {
        if (ScrollOption *last = LastContent())
            SetSelection(last);
    } else {
        SetSelection(node);
    }
    if (!pCurrentNode)
        return;
    // Current value and target are made equal and the state idle, so no leftover motion carries
    // the list away from the chosen option.
    AnimateCubic.ValDesired = AnimateCubic.Val = -Offset(pCurrentNode);
    AnimateCubic.dVal = AnimateCubic.dValDesired;
    AnimateCubic.state = tCubic1D::STATE_IDLE;
    SetOptionsPosition();
}

void VectorScroller::ResetScrollRegion() {
    if (m_nVisibleItems == 0 || !HasContent())
        return;
    ScrollOption *first = FirstContent();
    if (!first)
        return;
    // Fits the region to the visible rows, taking the first option as the measure for the others.
    // A size of 60, five rows and a spacing of 10 give 300 + 40 = 340.
    const float n = static_cast<float>(m_nVisibleItems);
    const float length = Extent(first) * n + m_fSpacing * (n - 1.0f);
    ResetScrollCenter(length);
}

// Sets the region's length while its top or left edge stays put, and moves the objects that depend
// on it. A region centred at 200 with height 100, given a length of 300, keeps its top at 150 and
// gets its centre at 300.
void VectorScroller::ResetScrollCenter(const float &length) {
    FEObject *region = m_pObjScrollRegion;
    if (!region)
        return;
    float cx = 0, cy = 0, w = 0, h = 0;
    FE::Object::GetCenter(region, cx, cy);
    FE::Object::GetSize(region, w, h);
    auto move = [&](const char *name, bool vertical, float to) {
        if (FEObject *o = FE::Object::FindObject(pPackageName, FEHashUpper(name))) {
            float x = 0, y = 0;
            FE::Object::GetCenter(o, x, y);
            FE::Object::SetCenter(o, vertical ? x : to, vertical ? to : y);
        }
    };
    if (!IsHorizontal()) {
        const float top = cy - h / 2.0f;
        const float centre = top + length / 2.0f;
        const float growth = length - h;
        FE::Object::SetSize(region, w, length);
        fScrollRegionHeight = length;
        const float shift = centre - cy;
        FE::Object::SetCenter(region, cx, centre);
        if (m_eScrollType == SCROLL_ICON)
            for (const char *n : {"CURSOR_MASTER", "TYPEGroup"})
                move(n, true, centre);
        if (m_eScrollType == SCROLL_WIDGET)
            for (const char *n : {"LEFT_ARROW", "RIGHT_ARROW", "ACTIVE_REGION_AMOUNT"})
                move(n, true, centre);
        move("SCROLLER_BACKGROUND", true, centre);
        // These belong to the bottom edge, so they move by the whole growth and not to the centre.
        // In the example of height 100 and length 300 that is 200. A repeated call with the same
        // length adds nothing, as growth is measured from the present size.
        for (const char *n : {"BOTTOM_ARROW", "X_OF_X_MASTER"})
            if (FEObject *o = FE::Object::FindObject(pPackageName, FEHashUpper(n))) {
                float x = 0, y = 0;
                FE::Object::GetCenter(o, x, y);
                FE::Object::SetCenter(o, x, y + growth);
            }
        // The stored centre must follow the region, because PositionOption and ClipEdges read it
        // and not the object.
        fScrollCenterY += shift;
    } else {
        const float left = cx - w / 2.0f;
        const float centre = left + length / 2.0f;
        FE::Object::SetSize(region, length, h);
        fScrollRegionWidth = length;
        const float shift = centre - cx;
        FE::Object::SetCenter(region, centre, cy);
        if (m_eScrollType == SCROLL_ICON)
            for (const char *n : {"CURSOR_MASTER", "TYPEGroup"})
                move(n, false, centre);
        fScrollCenterX += shift;
    }
}

// Shows another list, or the scroller's own one for null, and finds its book-ends again. The
// options must already be bound to screen objects, since they are reset and positioned here and
// not looked up.
void VectorScroller::SetCurrentScrollList(bTList<ScrollOption> *list, const int &visibleCount,
                                          const int &initialIndex) {
    m_pCurrentOptionsList = list ? list : &OptionsList;
    // The current option belonged to the list shown before.
    pCurrentNode = nullptr;
    m_nOptionIndexToAdd = 0;
    m_nBookendIndexToAdd = 0;
    HeadBookEnd = TailBookEnd = m_pCurrentOptionsList->EndOfList();
    // Expected book-ends per end. For five visible rows this is 2, so the second book-end met
    // closes the front and the third opens the back.
    const int half = (visibleCount - 1) / 2;
    int bookends = 0;
    for (ScrollOption *o : *m_pCurrentOptionsList) {
        if (o->GetType() != SCROLL_BOOKEND) {
            o->ResetFengContents();
        } else {
            if (bookends == half - 1)
                HeadBookEnd = o;
            if (bookends == half)
                TailBookEnd = o;
            ++bookends;
            ++m_nBookendIndexToAdd;
        }
        ++m_nOptionIndexToAdd;
    }
    if (!HasContent())
        m_nOptionIndexToAdd = m_nBookendIndexToAdd = 0;
    // Would otherwise still name an option of the old list, which UpdateFade follows when it
    // blends colours.
    pPrevSelectedNode = nullptr;
    if (visibleCount != 0 && !m_pCurrentOptionsList->IsEmpty()) {
        // The order matters: the region's length depends on the visible count, and positions
        // depend on the region's centre.
        SetVisibleItemsCount(visibleCount);
        ResetScrollRegion();
        SetInitialOption(initialIndex);
    }
}

void VectorScroller::SetOptionsPosition() {
    for (ScrollOption *o : *m_pCurrentOptionsList) {
        // A clipped text has lost characters and width. Both are restored before it is positioned,
        // or the next clip would start from the shortened width.
        if (IsHorizontal() && o->GetType() == SCROLL_TEXT && o->bClipped) {
            o->ResetFengContents();
            o->GetSize();
            o->bClipped = false;
        }
        PositionOption(o);
    }
}

void VectorScroller::ResetOptions() {
    for (ScrollOption *o : *m_pCurrentOptionsList) {
        o->ResetFengContents();
        PositionOption(o);
    }
}

// Gives 1 at the centre, with a flat band of 1.5 to each side, falling to 0 at the edges and
// beyond them. With centre 100 and extent 200, position 50 gives 0.5, or about 0.71 when not
// linear. An extent of 0 or less gives 0 and avoids the division.
float VectorScroller::Scale(float pos, float centre, float extent, const bool &linear) {
    const float half = extent / 2.0f;
    const float lo = centre - half;
    const float hi = centre + half;
    if (pos < lo || pos > hi || half <= 0.0f)
        return 0.0f;
    float r = 1.0f;
    if (pos < centre - 1.5f)
        r = (pos - lo) / half;
    else if (pos > centre + 1.5f)
        r = (hi - pos) / half;
    return linear ? r : std::sqrt(r);
}

unsigned VectorScroller::GetAlpha(float t, unsigned a, unsigned b) {
    return Blend(a, b, t, 24);
}

void VectorScroller::GetRGBColor(float t, unsigned a, unsigned b, unsigned &r, unsigned &g, unsigned &bl) {
    r = Blend(a, b, t, 16);
    g = Blend(a, b, t, 8);
    bl = Blend(a, b, t, 0);
}

void VectorScroller::PositionOption(ScrollOption *option) {
    if (!option || !option->GetFEngObject())
        return;
    FEObject *obj = option->GetFEngObject();
    float weight = 1.0f;
    const bool vertical = !IsHorizontal();
    // Three visible rows use the square root curve, which keeps the outer rows larger than a
    // straight fall would.
    const bool linear = m_nVisibleItems != 3;
    const float centre = vertical ? fScrollCenterY : fScrollCenterX;
    const float extent = vertical ? fScrollRegionHeight : fScrollRegionWidth;
    // When Val has reached the negated offset of the current option the two cancel out, and that
    // option sits exactly at the centre.
    float pos = centre + Offset(option) + AnimateCubic.Val;
    if (m_nStyle & SS_SCALE_SIZE) {
        weight = Scale(pos, centre, extent, linear);
        const float k = 1.0f - weight;
        // Shrunken rows would leave widening gaps, so they are pulled towards the centre. The cube
        // keeps this small near the middle: a size of 100 at weight 0.5 moves by 12.5.
        const float pull = Extent(option) * k * k * k;
        pos += pos < centre ? pull : -pull;
    }
    // Must run before the centre is set, because clipping a text shifts pos to the middle of what
    // is left of it.
    ClipEdges(option, pos);
    if (vertical)
        FE::Object::SetCenter(obj, fScrollCenterX, pos);
    else
        FE::Object::SetCenter(obj, pos, fScrollCenterY);
    if (m_nStyle & SS_SCALE_SIZE) {
        if ((bFadingInOnLoad || bFadingOutOnExit) && fMaxFadeTime > 0.0f)
            weight *= fCurFadeTime / fMaxFadeTime;
        // Text and widget rows take a scale factor as their size, the others a real width and
        // height.
        if (option->GetType() == SCROLL_TEXT || option->GetType() == SCROLL_WIDGET)
            FE::Object::SetSize(obj, weight, weight);
        else
            FE::Object::SetSize(obj, option->OrigWidth * weight, option->OrigHeight * weight);
    }
    if (bAllowColorFadeOptions)
        UpdateFade(option, pos, weight);
}

// Decides whether an option shows. Text in a horizontal list is shortened at the edges; other
// options are shown or hidden whole, as a rule by their centre.
void VectorScroller::ClipEdges(ScrollOption *option, float &pos) {
    const bool horizontal = IsHorizontal();
    if (horizontal && option->GetType() == SCROLL_TEXT) {
        TextOption *text = static_cast<TextOption *>(option);
        const float left = fScrollCenterX - fScrollRegionWidth / 2.0f + m_fSpacing / 2.0f;
        const float right = fScrollCenterX + fScrollRegionWidth / 2.0f - m_fSpacing / 2.0f;
        float l = pos - option->OrigWidth / 2.0f;
        float r = pos + option->OrigWidth / 2.0f;
        if (r < left || l > right) {
            if (option->IsVisible())
                option->Hide();
            return;
        }
        if (l >= left && r <= right) {
            if (!option->IsVisible())
                option->Show();
            return;
        }
        char buffer[TextOption::kTextSize];
        std::snprintf(buffer, sizeof buffer, "%s", option->GetTextString() ? option->GetTextString() : "");
        const int length = static_cast<int>(std::strlen(buffer));
        // Crosses the left edge: the right end stays fixed while leading characters are dropped
        // until the rest fits. OPTIONS is tried as PTIONS, then TIONS, and so on, down to an empty
        // text.
        if (l < left) {
            for (int n = 1; n <= length; ++n) {
                text->WriteText(buffer + n);
                option->GetSize();
                l = r - option->OrigWidth;
                if (l >= left)
                    break;
            }
            option->bClipped = true;
            pos = r - option->OrigWidth / 2.0f;
        } else {
            // Crosses the right edge: the left end stays fixed and characters go from the back,
            // with at least one kept.
            for (int n = length - 1; n >= 1; --n) {
                char cut[TextOption::kTextSize];
                std::snprintf(cut, sizeof cut, "%.*s", n, buffer);
                text->WriteText(cut);
                option->GetSize();
                r = l + option->OrigWidth;
                if (r <= right)
                    break;
            }
            // Tells SetOptionsPosition to restore the full text on the next pass.
            option->bClipped = true;
            pos = l + option->OrigWidth / 2.0f;
        }
        if (!option->IsVisible())
            option->Show();
        return;
    }
    const float centre = horizontal ? fScrollCenterX : fScrollCenterY;
    const float half = (horizontal ? fScrollRegionWidth : fScrollRegionHeight) / 2.0f;
    bool out = pos < centre - half || pos > centre + half;
    // Book-ends beside horizontal text vanish as soon as one of their edges leaves the region,
    // while the general rule waits for the centre to leave.
    if (horizontal && option->GetType() == SCROLL_BOOKEND && m_eScrollType == SCROLL_TEXT) {
        float w = 0, h = 0;
        FE::Object::GetSize(option->GetFEngObject(), w, h);
        out = pos - w / 2.0f < centre - half || pos + w / 2.0f > centre + half;
    }
    if (out) {
        if (option->IsVisible())
            option->Hide();
    } else if (!option->IsVisible()) {
        option->Show();
    }
}

// The current row shows its icons in their stored colours. Other rows keep the red, green and blue
// and take an alpha from their distance to the centre: 128 turns 0xFF00AA00 into 0x8000AA00. It
// measures along the vertical axis, so it is for vertical lists.
void VectorScroller::FadeCarPartIcons(CarPartTextOption *option, bool isCurrent, float pos) {
    unsigned alpha = 0;
    if (!isCurrent)
        alpha = GetAlpha(Scale(pos, fScrollCenterY, fScrollRegionHeight, true), IdleColor, FadeColor);
    auto paint = [&](FEImage *icon, uint32_t stored) {
        if (icon)
            FE::Object::SetColor(icon, isCurrent ? stored : (alpha << 24 | (stored & 0xFFFFFFu)));
    };
    paint(option->mLeftIcon, option->mLeftIconColor);
    paint(option->mCheckMarkIcon, option->mCheckMarkIconColor);
}

void VectorScroller::UpdateFade(ScrollOption *option, const float &pos, float weight) {
    if (!option || !option->GetFEngObject() || !option->GetFEngObject()->GetObjData())
        return;
    const bool vertical = !IsHorizontal();
    // With SS_SCALE_SIZE the weight already holds the distance to the centre and any fade, so it
    // is used as it is. Otherwise the distance is worked out here.
    float t = weight;
    if (!(m_nStyle & SS_SCALE_SIZE))
        t = Scale(pos, vertical ? fScrollCenterY : fScrollCenterX,
                  vertical ? fScrollRegionHeight : fScrollRegionWidth, m_nVisibleItems != 3);
    unsigned r = 0, g = 0, b = 0;
    const bool isCurrent = option == pCurrentNode;
    const bool isPrev = option == pPrevSelectedNode;
    if (m_eScrollType == SCROLL_TEXT && option->IsEnabled() && (isCurrent || isPrev)) {
        // Nothing has been scrolled yet, so there is no second row to blend with and the current
        // one takes the full master colour.
        if (!pPrevSelectedNode) {
            GetRGBColor(1.0f, MasterColor, MasterColor, r, g, b);
        } else {
            ScrollOption *other = isCurrent ? pPrevSelectedNode : pCurrentNode;
            float ox = 0, oy = 0;
            if (other->GetFEngObject())
                FE::Object::GetCenter(other->GetFEngObject(), ox, oy);
            // The distance to the other row serves as the extent of the blend. With rows 40 apart,
            // a row 10 from the centre is half master and half idle colour, and at 20 or more it
            // is wholly idle. So one row lights up while the other dims.
            const float d = std::fabs(pos - (vertical ? oy : ox));
            const float u = Scale(pos, vertical ? fScrollCenterY : fScrollCenterX, d, true);
            GetRGBColor(u, MasterColor, IdleColor, r, g, b);
        }
    } else if (m_eScrollType == SCROLL_TEXT && !option->IsEnabled()) {
        GetRGBColor(t, 0xFF969696u, IdleColor, r, g, b);
    } else if (m_nStyle & SS_SCALE_COLOR) {
        if (isCurrent)
            GetRGBColor(t, IdleColor, FadeColor, r, g, b);
        else
            r = g = b = 0xAF;
    } else {
        GetRGBColor(1.0f, IdleColor, IdleColor, r, g, b);
    }
    unsigned a;
    // The first case that holds decides: a greyed option has a fixed alpha of 150 even where alpha
    // would otherwise scale with distance.
    if (option->IsGreyOut)
        a = 150;
    else if (m_nStyle & SS_SCALE_ALPHA)
        a = GetAlpha(t, IdleColor, FadeColor);
    else if (m_eScrollType == SCROLL_TEXT && isCurrent && option->IsEnabled())
        a = MasterColor >> 24;
    else
        a = IdleColor >> 24;
    const unsigned colour = a << 24 | r << 16 | g << 8 | b;
    FEObject *obj = option->GetFEngObject();
    // In this style the computed colour goes to the strings inside the row, while the row object
    // itself stays white. The return at the end keeps the general SetColor from undoing that.
    if (option->GetType() == SCROLL_TEXT && (m_nStyle & SS_AUTOSCULPT)) {
        TextOption *text = static_cast<TextOption *>(option);
        if (vertical) {
            FE::Object::SetColor(obj, a << 24 | 0xFFFFFFu);
            if (obj->IsGroup()) {
                FEngSetColorForStringOnly paint(colour);
                static_cast<FEGroup *>(obj)->ForAllChildren(&paint);
            }
            if (option->GetSubType() == SCROLL_CARPART)
                FadeCarPartIcons(static_cast<CarPartTextOption *>(option), isCurrent, pos);
        } else {
            FE::Object::SetColor(obj, 0xFFFFFFFFu);
            if (text->m_pStringObject)
                FE::Object::SetColor(text->m_pStringObject, colour);
            // The picture keeps its own red, green and blue, and just its alpha changes. Without
            // SS_SCALE_ALPHA it still fades with distance, through a separate alpha.
            if (text->m_pImgObject && text->m_bShowImage) {
                const unsigned own = static_cast<uint32_t>(FE::Object::GetObjectColor(text->m_pImgObject));
                const unsigned ia = (m_nStyle & SS_SCALE_ALPHA) ? a : GetAlpha(t, IdleColor, FadeColor);
                FE::Object::SetColor(text->m_pImgObject, ia << 24 | (own & 0xFFFFFFu));
            }
        }
        return;
    }
    FE::Object::SetColor(obj, colour);
}

// ---- menus ----

void OpenKeyboardFor(FEInputWidget &w) {
    // Marks the widget as being edited before the keyboard opens. A missing text or blinker object
    // is passed on as hash 0.
    w.SetEditingState(true);
    FEDialogScreen::ShowKeyboard(w.m_pDataString ? w.m_pDataString->NameHash : 0, w.EditMode, w.InputText,
                                 Localize::GetLocalizedString(w.m_nTitleHash),
                                 static_cast<int>(w.MaxInputLength), true,
                                 w.m_pBlinker ? w.m_pBlinker->NameHash : 0);
}

VectorScrollerMenu::VectorScrollerMenu(ScreenConstructorData *data, const eScrollType &type, const int &style,
                                       const float &spacing, const int &numBookEnds)
    : MenuScreen(data),
      Options(PackageFilename, "OPTION_MASTER", "OPTION_", "ICON_SCROLL_REGION", type, style, numBookEnds) {
    pTitleName = FE::String::FindString(PackageFilename, FEHashUpper("TITLE"));
    pTitleDesc = FE::String::FindString(PackageFilename, 0);
    mPlaySound = false;
    // Must be set before the first option is added, because AddOption works the spacing into the
    // running position.
    Options.m_fSpacing = spacing;
    Options.Initialize();
}

// Widget lists get 0, which leaves the book-end texture unchanged.
unsigned VectorScrollerMenu::BookEndTexture() const {
    return Options.GetScrollType() == SCROLL_WIDGET ? 0u : VectorScroller::kEndOfScroller;
}

// Puts the front book-ends in ahead of the first option. The region is sized after that option has
// been added, since its extent is the measure. A null result means the option is gone.
ScrollOption *VectorScrollerMenu::AddOption(ScrollOption *option) {
    if (!option)
        return nullptr;
    if (!Options.HasContent()) {
        const unsigned texture = option->GetType() == SCROLL_WIDGET ? 0u : VectorScroller::kEndOfScroller;
        Options.AddInitialBookEnds(texture);
        if (!Options.AddOption(option))
            return nullptr;
        Options.ResetScrollRegion();
        return option;
    }
    return Options.AddOption(option);
}

// To be called once, after the last AddOption; a second call would add another set of back
// book-ends. The initial option is chosen after the book-ends are in place, and the header comes
// last because it depends on the selection.
void VectorScrollerMenu::FinishAddingOptions() {
    Options.StartFadeInOnLoad();
    Options.AddFinalBookEnds(BookEndTexture());
    if (Options.HasContent())
        Options.SetInitialOption(0);
    RefreshHeader();
}

void VectorScrollerMenu::SetInitialOption(int index) {
    Options.SetInitialOption(index);
    RefreshHeader();
}

void VectorScrollerMenu::SetInitialOptionUsingDescHash(int descHash) {
    SetInitialOption(Options.GetOptionIndex(descHash));
}

// An object that is missing from the package is skipped silently, so screens may leave out arrows
// or the tutorial group.
void VectorScrollerMenu::SetScript(unsigned objectHash, const char *script) {
    if (FEObject *o = FE::Object::FindObject(PackageFilename, objectHash))
        FE::Object::SetScript(o, FEHashUpper(script), true);
}

void VectorScrollerMenu::RefreshHeader() {
    const unsigned left = FEHashUpper("LEFT_ARROW");
    const unsigned right = FEHashUpper("RIGHT_ARROW");
    const unsigned bottom = FEHashUpper("BOTTOM_ARROW");
    if (!Options.HasContent()) {
        for (unsigned h : {left, right, kTopArrow, bottom})
            SetScript(h, "INACTIVE");
        return;
    }
    ScrollOption *current = Options.GetCurrentOption();
    // Just icon lists name the current option in the header.
    if (Options.GetScrollType() == SCROLL_ICON) {
        const unsigned name = current ? current->NameHash : 0;
        if (pTitleName)
            FE::String::SetLanguageHash(pTitleName, name);
        if (pTitleNameShadow)
            FE::String::SetLanguageHash(pTitleNameShadow, name);
        if (pTitleDesc)
            FE::String::SetLanguageHash(pTitleDesc, current ? current->DescHash : 0);
    }
    const unsigned first = Options.IsHorizontal() ? left : kTopArrow;
    const unsigned second = Options.IsHorizontal() ? right : bottom;
    // Both arrows are first set to normal, then those at an end are switched off. With a single
    // option it is both head and tail, and both arrows end up inactive.
    SetScript(first, "NORMAL");
    SetScript(second, "NORMAL");
    if (Options.AtHead())
        SetScript(first, "INACTIVE");
    if (Options.AtTail())
        SetScript(second, "INACTIVE");
    if (current)
        current->SetSelectedProperties();
    SetScript(kTutorialGroup, current && current->bIsTutorialAvailable ? "SHOW" : "HIDE");
}

FEInputWidget *VectorScrollerMenu::CurrentInputWidget() const {
    ScrollOption *o = Options.GetCurrentOption();
    if (!o || o->GetType() != SCROLL_WIDGET)
        return nullptr;
    // The dynamic cast gives null for other kinds of widget and also when the option has no
    // widget.
    return dynamic_cast<FEInputWidget *>(static_cast<WidgetOption *>(o)->GetWidget());
}

// Passes the message on while the widget is still marked as editing, then ends editing and redraws
// it. The menu's own flag is cleared even if the current option is not an input widget.
void VectorScrollerMenu::FinishEditingText(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    Options.Act(msg, obj, param1, param2);
    if (FEInputWidget *w = CurrentInputWidget()) {
        w->SetEditingState(false);
        w->Draw();
    }
    m_bKeyboardInputEditing = false;
}

// Routes messages between list and current option. The local current is read before any move,
// while Options.Act looks up the current option when called; after a move the two differ, so the
// new option gets the message.
void VectorScrollerMenu::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    MenuScreen::NotificationMessage(msg, obj, param1, param2);
    const bool content = Options.HasContent();
    const bool horizontal = Options.IsHorizontal();
    const bool react = Options.IsReactsToInput();
    ScrollOption *current = Options.GetCurrentOption();
    const bool widget = current && current->GetType() == SCROLL_WIDGET;
    auto lastButton = [&](int index) {
        // Only the low byte of the index is kept, so index 260 would be remembered as 4.
        FE::Button::SetLastButton(PackageFilename, static_cast<unsigned char>(index & 0xFF));
    };
    auto move = [&](eScrollDir dir) {
        if (Options.bWrap)
            Options.ScrollWrapped(dir);
        else
            Options.Scroll(dir);
    };
    switch (msg) {
    case kTick:
        Options.Update();
        return;
    case kEnterComplete:
        Options.SetAllowFadeOptions(true);
        if (react)
            Options.Act(msg, obj, param1, param2);
        return;
    case kPadAccept:
        if (react && current) {
            lastButton(Options.GetOptionIndex(current));
            // Accept is passed on as a button press on the current object, so pad and button
            // presses reach the option as the same message.
            Options.Act(kButtonPressed, current->GetFEngObject(), param1, param2);
        }
        return;
    case kButtonPressed:
        // A press on an object other than the current option's is ignored.
        if (react && current && obj == current->GetFEngObject()) {
            lastButton(Options.GetOptionIndex(current));
            Options.Act(msg, obj, param1, param2);
        }
        return;
    case kPadLeft:
    case kPadRight: {
        if (!content)
            return;
        const bool left = msg == kPadLeft;
        if (horizontal) {
            if (left ? Options.AtHead() : Options.AtTail())
                return;
            // While text is being entered, left and right belong to the widget and must not scroll
            // the list away from it.
            if (m_bKeyboardInputEditing) {
                if (widget)
                    Options.Act(msg, obj, param1, param2);
                return;
            }
            if (react) {
                // Queued ahead of the move and of the header refresh below.
                if (cFEng::mInstance)
                    cFEng::mInstance->QueuePackageMessage(kBeforeHorizontalScroll, PackageFilename, nullptr);
                move(left ? eSD_PREV : eSD_NEXT);
                RefreshHeader();
                Options.Act(msg, obj, param1, param2);
                return;
            }
        }
        // In a vertical list left and right change the value of a widget row and leave the
        // selection alone. Other kinds of option do not see them.
        if (widget)
            Options.Act(msg, obj, param1, param2);
        return;
    }
    case kPadUp:
    case kPadDown: {
        if (!content || horizontal || !react)
            return;
        const bool up = msg == kPadUp;
        if (up ? Options.AtHead() : Options.AtTail())
            return;
        // The move comes before Act, which CarPartTextOption relies on to preview the part just
        // reached.
        move(up ? eSD_PREV : eSD_NEXT);
        Options.Act(msg, obj, param1, param2);
        RefreshHeader();
        return;
    }
    case kPadBack:
        // Going back during text entry cancels the keyboard first. FinishEditingText then clears
        // the flag, so a keyboard message arriving later is ignored.
        if (m_bKeyboardInputEditing) {
            gKeyboardManager.CancelInput();
            FinishEditingText(kKeyboardCancelled, obj, param1, param2);
        }
        lastButton(0);
        return;
    case kPadButton1:
        lastButton(current ? Options.GetOptionIndex(current) : 0);
        return;
    case kMovieComplete:
        SetScript(kMovieObject, "INIT");
        return;
    case kBeginTextEntry: {
        if (!current)
            return;
        m_bKeyboardInputEditing = true;
        if (FEInputWidget *w = CurrentInputWidget()) {
            OpenKeyboardFor(*w);
        }
        return;
    }
    case kKeyboardAccepted:
    case kKeyboardCancelled:
        // Keyboard results count only while this menu is editing, so those meant for something
        // else are dropped.
        if (m_bKeyboardInputEditing)
            FinishEditingText(msg, obj, param1, param2);
        return;
    default:
        Options.Act(msg, obj, param1, param2);
        return;
    }
}

// Lets a move sound through only if the list really scrolled, and returns -1 in place of the
// trigger if not, so pressing against an end gives no move sound. MoveTo sets the scrolled flag
// and the next Update clears it, so this must be asked in between.
eMenuSoundTriggers VectorScrollerMenu::NotifySoundMessage(unsigned msg, eMenuSoundTriggers trigger) {
    for (unsigned m : kMoveSoundMessages)
        if (m == msg)
            return Options.JustScrolled() ? trigger : static_cast<eMenuSoundTriggers>(-1);
    return trigger;
}

// On a widget row the arrow sounds depend on whether the value changed, because left and right do
// not scroll there. Rows without a widget keep the trigger, and other messages follow the general
// rule.
eMenuSoundTriggers WidgetScrollerMenu::NotifySoundMessage(unsigned msg, eMenuSoundTriggers trigger) {
    if (msg == kArrowRightSound || msg == kArrowLeftSound) {
        ScrollOption *o = Options.GetCurrentOption();
        if (o && o->GetType() == SCROLL_WIDGET && static_cast<WidgetOption *>(o)->GetWidget())
            return static_cast<WidgetOption *>(o)->GetWidget()->DidWidgetValueChange()
                       ? trigger
                       : static_cast<eMenuSoundTriggers>(-1);
        return trigger;
    }
    return VectorScrollerMenu::NotifySoundMessage(msg, trigger);
}
