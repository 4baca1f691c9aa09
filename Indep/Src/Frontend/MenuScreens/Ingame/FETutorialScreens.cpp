/*
 * Fills three tutorial screens: two cards with a title and a body, and a summary with tabbed
 * pages. Each card's constructor works out its width limits and fonts once, and its SetupText
 * hands them to LayOut, which picks one layout for both texts. The summary's SetupText chooses a
 * row of kSets and prepares the text hashes of its pages; ShowPage then puts up the page that
 * mCurrentTab selects. Scrolling changes only mCurrentTab and calls ShowPage again, so it has no
 * effect until SetupText has chosen a set.
 */
#include "FEng/FEHash.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FEngFont.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Ingame/FETutorialIntro.hpp"
#include "Frontend/MenuScreens/Ingame/FETutorialPost.hpp"
#include "Frontend/MenuScreens/Ingame/FETutorialTry.hpp"

#include <cstdio>
#include <memory>

namespace {

constexpr unsigned kLayout = 0xB09B4B91u;
constexpr unsigned kGroup = 0x02DDF58Cu;
constexpr int kMaxChars = 1024;

// The string objects of one card's three layouts.
struct CardObjects {
    unsigned smallTitle, smallBody, mediumTitle, mediumBody, largeTitle, largeBody;
};
constexpr CardObjects kTry = {0x357C9EFDu, 0xA47DE069u, 0x72AAEB05u, 0x7F8ECB71u, 0x4470874Fu, 0x118D067Bu};
constexpr CardObjects kIntro = {0xB86A9019u, 0x62A41E05u, 0x22EF3721u, 0x9C2C040Du, 0xE6857D2Bu, 0xEFACB0D7u};

// The total width a text may take: the object's MaxWidth times its lines, so 200 wide with 3 lines
// gives 600. A missing object gives 0, which no text width is strictly below, and LayOut then
// passes that layout over.
float Limit(const char *package, unsigned object, int lines) {
    const FEString *s = FE::String::FindString(package, object);
    return s ? static_cast<float>(s->MaxWidth) * static_cast<float>(lines) : 0.0f;
}

// The disc may not carry the card's own fonts: the small object's font
// measures the text then.
const FEngFont *CardFont(const char *name, const char *package, unsigned object) {
    if (const FEngFont *font = FindFont(FEHashUpper(name)))
        return font;
    const FEString *s = FE::String::FindString(package, object);
    return s ? FindFont(s->Handle) : nullptr;
}

// Without a font the width is 0, which is below any positive limit, so a text that can't be
// measured doesn't push the card to a larger layout.
float Width(const FEngFont *font, const unsigned short *text) {
    return font ? font->GetTextWidth(reinterpret_cast<const short *>(text), 0) : 0.0f;
}

// Picks the layout both texts fit (strictly below its limits) and fills it.
void LayOut(const char *package, const CardObjects &o, float smallTitle, float smallBody, float mediumTitle,
            float mediumBody, const FEngFont *titleFont, const FEngFont *bodyFont, unsigned titleHash,
            unsigned bodyHash) {
    // One block serves both texts, 1024 characters each: the title in the first half, the body
    // from index 1024.
    auto work = std::make_unique<unsigned short[]>(2 * kMaxChars);
    unsigned short *title = work.get(), *body = work.get() + kMaxChars;
    Localize::PackedStringToWideString(title, kMaxChars, Localize::GetLocalizedString(titleHash));
    Localize::PackedStringToWideString(body, kMaxChars, Localize::GetLocalizedString(bodyHash));
    const float titleWidth = Width(titleFont, title), bodyWidth = Width(bodyFont, body);
    const char *layout;
    unsigned titleObject, bodyObject;
    // Both tests must pass, since one script sets the layout for the pair. With small limits of
    // 600 and 1200, a title of exactly 600 fails here even beside a short body, and both texts go
    // on to the medium limits.
    if (bodyWidth < smallBody && titleWidth < smallTitle) {
        layout = "Small";
        titleObject = o.smallTitle;
        bodyObject = o.smallBody;
    } else if (bodyWidth < mediumBody && titleWidth < mediumTitle) {
        layout = "Medium";
        titleObject = o.mediumTitle;
        bodyObject = o.mediumBody;
    } else {
        // The last resort takes any text unmeasured, so no limits are kept for it.
        layout = "Large";
        titleObject = o.largeTitle;
        bodyObject = o.largeBody;
    }
    FE::Object::SetScript(package, kLayout, FEHashUpper(layout), true);
    FE::String::SetString(package, titleObject, reinterpret_cast<const short *>(title));
    FE::String::SetString(package, bodyObject, reinterpret_cast<const short *>(body));
}

struct SummarySet {
    unsigned title;
    unsigned subtitle;
    unsigned tabs[4];
    const char *pageTitle;
    const char *pageText;
    int pages;
};

// title, subtitle, tab texts, page title and text formats
const SummarySet kSets[4] = {
    {0x5b0863f1u,
     0u,
     {0xa59451dbu, 0x77d862d2u, 0xe241f918u, 0x25d93dc6u},
     "MODE_GRIP_0%d",
     "TUTORIAL_GRIP_FINAL_0%d",
     4},
    {0x380de6bdu,
     0xf7492ac2u,
     {0xa59451dbu, 0x8ff8798au, 0x58ae4ccdu, 0u},
     "MODE_DRAG_0%d",
     "TUTORIAL_DRAG_FINAL_0%d",
     3},
    {0xc2316338u,
     0xa77c6cbdu,
     {0x04c4812fu, 0x49424dabu, 0u, 0u},
     "MODE_DRIFT_0%d",
     "TUTORIAL_DRIFT_FINAL_0%d",
     2},
    {0xfcb37ad0u,
     0xfdf09055u,
     {0x2719cadau, 0xc4607dd2u, 0x77d862d2u, 0u},
     "MODE_SPEED_0%d",
     "TUTORIAL_SPEED_FINAL_0%d",
     3},
};

// Builds the script's name for a fixed object. A negative b marks a format with a single number:
// "SET_%d" with 4 gives SET_4, while "%d_%d" with 4 and 2 gives 4_2.
void RunScript(const char *package, unsigned object, const char *format, int a, int b = -1) {
    char name[32];
    if (b < 0)
        std::snprintf(name, sizeof name, format, a);
    else
        std::snprintf(name, sizeof name, format, a, b);
    FE::Object::SetScript(package, object, FEHashUpper(name), true);
}

// The reverse of RunScript: the object's name is built from the number and the script is given as
// a hash.
void RunOn(const char *package, const char *format, int n, unsigned script) {
    char name[32];
    std::snprintf(name, sizeof name, format, n);
    FE::Object::SetScript(package, FEHashUpper(name), script, true);
}

} // namespace

FETutorialTry::FETutorialTry(ScreenConstructorData *data) : MenuScreen(data) {
    sInstance = this;
    const char *pkg = GetPackageName();
    // The line counts come from member initialisers in the class, so they are already set when
    // this body runs.
    mMaxSmallTitle = Limit(pkg, kTry.smallTitle, mNumTitleLines);
    mMaxSmallBody = Limit(pkg, kTry.smallBody, mNumBodyLines);
    mMaxMediumTitle = Limit(pkg, kTry.mediumTitle, mNumTitleLines);
    mMaxMediumBody = Limit(pkg, kTry.mediumBody, mNumBodyLines);
    mTitleFont = CardFont("FONT_JYX_TITLE", pkg, kTry.smallTitle);
    mBodyFont = CardFont("FONT_JYX_BODY", pkg, kTry.smallBody);
}

void FETutorialTry::SetupText(unsigned titleHash, unsigned bodyHash) {
    LayOut(GetPackageName(), kTry, mMaxSmallTitle, mMaxSmallBody, mMaxMediumTitle, mMaxMediumBody, mTitleFont,
           mBodyFont, titleHash, bodyHash);
    FE::String::SetLanguageHash(GetPackageName(), 0x0000E3DEu, 0x8BC7E991u);
}

FETutorialIntro::FETutorialIntro(ScreenConstructorData *data) : MenuScreen(data) {
    sInstance = this;
    const char *pkg = GetPackageName();
    mMaxSmallTitle = Limit(pkg, kIntro.smallTitle, mNumTitleLines);
    mMaxSmallBody = Limit(pkg, kIntro.smallBody, mNumBodyLines);
    mMaxMediumTitle = Limit(pkg, kIntro.mediumTitle, mNumTitleLines);
    mMaxMediumBody = Limit(pkg, kIntro.mediumBody, mNumBodyLines);
    mTitleFont = CardFont("font_jyx_title", pkg, kIntro.smallTitle);
    mBodyFont = CardFont("font_jyx_body", pkg, kIntro.smallBody);
}

void FETutorialIntro::SetupText(unsigned headerHash, unsigned titleHash, unsigned bodyHash) {
    const char *pkg = GetPackageName();
    // Only title and body decide the layout; the header is set afterwards and isn't measured.
    LayOut(pkg, kIntro, mMaxSmallTitle, mMaxSmallBody, mMaxMediumTitle, mMaxMediumBody, mTitleFont, mBodyFont,
           titleHash, bodyHash);
    FE::String::SetLanguageHash(pkg, 0x0D4C7A9Au, headerHash);
    FE::Object::SetScript(pkg, 0xA753C46Cu, 0x5079C8F8u, true);
    FE::String::SetLanguageHash(pkg, 0xD9578709u, 0x9D957C89u);
}

void FETutorialPost::SetupText(eTutorials tutorial) {
    int set;
    switch (tutorial) {
    case TUTORIAL_GRIP_FINISHED:
        set = 0;
        break;
    case TUTORIAL_DRAG_FINISHED:
        set = 1;
        break;
    case TUTORIAL_DRIFT_FINISHED:
        set = 2;
        break;
    case TUTORIAL_SPEED_FINISHED:
        set = 3;
        break;
    default:
        return;
    }
    mCurrentTutorial = set;
    const SummarySet &s = kSets[set];
    const char *pkg = GetPackageName();
    FE::String::SetLanguageHash(pkg, 0x2BD9F6BDu, s.title);
    FE::String::SetLanguageHash(pkg, 0x94B51F10u, s.subtitle);
    const int pages = mMaxTabs[set];
    for (int i = 0; i < pages; ++i) {
        // The tab objects have consecutive identifiers, so the index is added to the first.
        FE::String::SetLanguageHash(pkg, 0x96792F80u + static_cast<unsigned>(i), s.tabs[i]);
        // Text names count from 1: index 0 of the first set hashes MODE_GRIP_01 and
        // TUTORIAL_GRIP_FINAL_01.
        mBodyTitleHash[i] = FE::String::HashString(s.pageTitle, i + 1);
        mBodyTextHash[i] = FE::String::HashString(s.pageText, i + 1);
    }
    RunScript(pkg, 0x3BCE6D83u, "SET_%d", pages);
    RunScript(pkg, kGroup, "%d_1", pages);
    // A screen that is set up again may stand on a page the new set lacks: index 3 of a four-page
    // set returns to 0 when the new set has two pages. An index still in range is kept.
    if (mCurrentTab >= pages)
        mCurrentTab = 0;
    ShowPage();
}

// The guard also covers Highlight, which uses mCurrentTutorial as an index into mMaxTabs and
// doesn't check it.
void FETutorialPost::ShowPage() {
    if (mCurrentTutorial < 0)
        return;
    const char *pkg = GetPackageName();
    FE::String::SetLanguageHash(pkg, 0x7D7FFAD9u, mBodyTitleHash[mCurrentTab]);
    FE::String::SetLanguageHash(pkg, 0x94AF4029u, mBodyTextHash[mCurrentTab]);
    Highlight();
}

void FETutorialPost::Highlight() {
    const char *pkg = GetPackageName();
    constexpr unsigned kUnhighlight = 0x7AB5521Au, kHighlight = 0x249DB7B7u;
    // All tabs are reset before the current one is lit, so the previous tab needn't be remembered.
    // The polygon numbers run one ahead of the text numbers: with mCurrentTab at 1,
    // FONT_JYX_MENU_2 and BASEPOLY_3 are lit.
    for (int i = 1; i <= 4; ++i) {
        RunOn(pkg, "FONT_JYX_MENU_%d", i, kUnhighlight);
        RunOn(pkg, "BASEPOLY_%d", i + 1, kUnhighlight);
    }
    RunOn(pkg, "FONT_JYX_MENU_%d", mCurrentTab + 1, kHighlight);
    RunOn(pkg, "BASEPOLY_%d", mCurrentTab + 2, kHighlight);
    RunScript(pkg, kGroup, "%d_%d", mMaxTabs[mCurrentTutorial], mCurrentTab + 1);
}

void FETutorialPost::ScrollLeft() {
    // The count is 0 until SetupText has chosen a set; returning then keeps the wrap from
    // producing -1 and plays no sound.
    const int pages = GetPageCount();
    if (pages <= 0)
        return;
    mCurrentTab = mCurrentTab == 0 ? pages - 1 : mCurrentTab - 1;
    ShowPage();
    FESound::PlayId(7);
}

void FETutorialPost::ScrollRight() {
    const int pages = GetPageCount();
    if (pages <= 0)
        return;
    // The step is tested before it is stored: on the last of three pages 2 + 1 reaches 3, so the
    // index returns to 0.
    mCurrentTab = mCurrentTab + 1 >= pages ? 0 : mCurrentTab + 1;
    ShowPage();
    FESound::PlayId(8);
}
