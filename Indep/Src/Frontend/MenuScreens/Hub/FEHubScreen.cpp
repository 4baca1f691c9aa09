/*
 * Draws the race day screen by sending texts, scripts and messages to objects of its package,
 * which are addressed by name hash. Callers fill the TrackInfo vector first; the fly infos and the
 * track preview then read from it by index. Split-screen mode and the non-career marker display
 * are flags that redirect later updates to other objects, so they must be set before the values
 * are drawn. The score bar is a separate widget owned here, started by UpdateScoreWinDominateInfo
 * and advanced by incoming messages.
 */
#include "Frontend/MenuScreens/Hub/FEHubScreen.hpp"

#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALLangHash.hpp"
#include "Database/DAL/DALManager.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEObject.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

FEHubScreen *FEHubScreen::spInstance = nullptr;

namespace {

constexpr unsigned kTrackRecordHeader = 0xD87D56E6u;

void RunScript(const char *package, unsigned object, const char *script) {
    FE::Object::SetScript(package, object, FEHashUpper(script), true);
}

// For numbered objects: the number is put into the name before hashing, so "DAMAGE_BAR_%d" with 4
// addresses DAMAGE_BAR_4.
void RunScript(const char *package, const char *objectName, int number, const char *script) {
    RunScript(package, FE::String::HashString(objectName, number), script);
}

void Message(const char *package, unsigned message) {
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(message, package, nullptr);
}

// A null text is drawn as an empty one, so callers can pass a lookup result straight on.
void Text(const char *package, unsigned object, const char *text) {
    FE::String::Printf(package, object, "{0:s}", text ? text : "");
}

// A fixed field of a record, which need not be terminated.
template <size_t N> void Field(const char *package, unsigned object, const char (&field)[N]) {
    // One char more than the field, so that a completely filled field still gets its terminator: a
    // 64-char RouteData goes through a 65-char buffer.
    char text[N + 1];
    std::memcpy(text, field, N);
    text[N] = 0;
    Text(package, object, text);
}

void Localised(const char *package, unsigned object, unsigned label) {
    Text(package, object, Localize::GetLocalizedString(label));
}

void Number(const char *package, unsigned object, int value) {
    FE::String::Printf(package, object, "{0:d}", value);
}

// The localised text of a game value's language key (e.g. a ranking).
const char *ValueText(int id, int index) {
    int key = 0;
    // The value read is itself a language key, kept as an int and cast back for the text lookup. A
    // failed read gives an empty text, which blanks the target object.
    if (!gTheDALManager.GetInt(id, key, index))
        return "";
    return Localize::GetLocalizedString(static_cast<unsigned>(key));
}

} // namespace

FEHubScreen::FEHubScreen(ScreenConstructorData *data) : FEAnimMenu(data) {
    spInstance = this;
    Localised(PackageFilename, 0xAB520357u, 0x9140B543u);
    Localised(PackageFilename, kTrackRecordHeader, 0xF28340B2u);
    const char *pkg = PackageFilename;
    // Owned by this screen and deleted in the destructor. The widget is handed the objects it
    // works on here, once.
    mpScore = new FEHubBarWidget(
        pkg, FE::Image::FindImage(pkg, 0xB23FC76Au), FE::Image::FindImage(pkg, 0xFD10FF86u),
        FE::Object::FindObject(pkg, 0x75C56F86u), FE::String::FindString(pkg, 0xA148A926u),
        FE::String::FindString(pkg, 0x86B8AA09u), FE::Object::FindObject(pkg, 0x0A1996C9u),
        FE::Object::FindObject(pkg, 0x3D3582F4u), FE::Object::FindObject(pkg, 0x86F72F5Cu),
        FE::Object::FindObject(pkg, 0x83AD1129u), FE::Object::FindObject(pkg, 0x271D8BECu));
}

FEHubScreen::~FEHubScreen() {
    delete mpScore;
    mpScore = nullptr;
    // A newer screen may have taken the pointer in its constructor; an older one going away must
    // not clear it.
    if (spInstance == this)
        spInstance = nullptr;
}

void FEHubScreen::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    // Every message (the frame tick too) advances the score bar.
    if (mpScore)
        mpScore->Update();
    FEAnimMenu::NotificationMessage(msg, obj, param1, param2);
}

void FEHubScreen::UpdateScoreWinDominateInfo(int score, int win, int dominate,
                                             FEHubBarWidget::CrownStatus crown) {
    if (mpScore)
        mpScore->Init(score, win, dominate, crown);
}

// Writes the repair marker counts and fills the three-part damage gauge. The player index counts
// from 0, while object names count from 1. In split screen, damage 2 for player 1 starts at bar 7:
// bars 7 and 8 are filled and bar 9 is unfilled.
void FEHubScreen::UpdateDamageLevel(int damage, int player) {
    const char *format = Localize::GetLocalizedString(0xD6245D5Cu);
    int markers = 0;
    int totalMarkers = 0;
    gTheDALManager.GetInt(INT_NUM_REPAIR_MARKERS, markers, player);
    gTheDALManager.GetInt(INT_NUM_TOTAL_REPAIR_MARKERS, totalMarkers, player);
    char repair[51];
    char total[51];
    // Both counts use the same localised format; each buffer's size is passed along to bound the
    // result.
    FE::String::LocSNPrintf(repair, sizeof repair, format, markers);
    FE::String::LocSNPrintf(total, sizeof total, format, totalMarkers);

    int first = 1;
    if (mIsSplitScreen) {
        Text(PackageFilename, FE::String::HashString("HEADER_REPAIR_NUMBER_%d", player + 1), repair);
        Text(PackageFilename, FE::String::HashString("HEADER_TOTALED_NUMBER_%d", player + 1), total);
        // Bars 1 to 3 belong to the single-player gauge, 4 to 6 to player 0 and 7 to 9 to the
        // other player.
        first = player == 0 ? 4 : 7;
        // A split-screen race day has no totalled state: the car stays drivable.
        if (damage == 3) {
            damage = 2;
            // The lowered level is stored as well, so the career data agrees with the two bars
            // filled below.
            gTheDALManager.SetInt(DAL_CAREER_DAMAGE_CURRENTCAR, 2, player);
        }
    } else if (mIsNonCareerRepairMarkersDisplayed) {
        Text(PackageFilename, 0x65CF62EDu, repair);
        Text(PackageFilename, 0x666AE0D7u, total);
    } else {
        Text(PackageFilename, 0x2F71C441u, repair);
        Text(PackageFilename, 0xAB9B15EBu, total);
    }
    // Levels outside the gauge are drawn as empty or full: -1 fills no bar, 5 fills three.
    const int filled = std::clamp(damage, 0, 3);
    for (int i = 0; i < 3; ++i)
        RunScript(PackageFilename, "DAMAGE_BAR_%d", first + i, i < filled ? "FILLED" : "UNFILLED");
}

void FEHubScreen::UpdateSplitScreenScore(int score, int player) {
    // Both players' labels are rewritten on each call, whichever player's score is passed.
    Localised(PackageFilename, 0xB3F89120u, 0x7B070984u);
    Localised(PackageFilename, 0xB3F89121u, 0x7B070985u);
    Number(PackageFilename, FE::String::HashString("DATA_P%d_POINTS", player + 1), score);
}

void FEHubScreen::UpdateCashInfo(int cash) {
    // The localised string is the format itself, so the language decides how the amount is
    // written.
    FE::String::Printf(PackageFilename, 0x1930B057u, Localize::GetLocalizedString(0xE97F5CFCu), cash);
}

void FEHubScreen::HideCashWidget() {
    RunScript(PackageFilename, 0x3F8644CAu, "HIDE");
}

void FEHubScreen::ShowNonCareerMarkerDisplay() {
    RunScript(PackageFilename, 0xF9B1DAFFu, "SHOW");
    // From now on UpdateDamageLevel writes its counts to the non-career pair of texts, unless
    // split screen is set, which it tests first. Counts drawn earlier are not moved over.
    mIsNonCareerRepairMarkersDisplayed = true;
}

void FEHubScreen::SetSplitScreen() {
    // Changes what UpdateDamageLevel, ShowEventsFlyInfos and RefreshTrackPreview draw from here
    // on. No method of this class turns it off again.
    mIsSplitScreen = true;
    Message(PackageFilename, FEHashUpper("SPLIT"));
    RunScript(PackageFilename, 0x9A794106u, "HIDE");
    char text[128];
    const char *damage = Localize::GetLocalizedString(0x62C864E4u);
    // Joins a per-player text and the shared damage text; snprintf cuts the result at 127 chars if
    // a language runs longer.
    std::snprintf(text, sizeof text, "%s %s", Localize::GetLocalizedString(0x21D6CC3Du), damage);
    Text(PackageFilename, 0xC7BBD8D7u, text);
    std::snprintf(text, sizeof text, "%s %s", Localize::GetLocalizedString(0x21D6CC3Eu), damage);
    Text(PackageFilename, 0xC7BBD8D8u, text);
}

void FEHubScreen::SetChallengeHub() {
    RunScript(PackageFilename, 0xEAE8B26Du, "HIDE");
    RunScript(PackageFilename, 0x9A794106u, "HIDE");
}

void FEHubScreen::HideCompareButton() {
    RunScript(PackageFilename, 0xE8D76632u, "HIDE");
}

// Showing this help also puts the long one away, by visibility and by script. Hiding it does not
// bring the long one back; that takes a ShowYHelpLong call.
void FEHubScreen::ShowYHelp(bool show) {
    if (show) {
        RunScript(PackageFilename, 0x257AA2CEu, "SHOW");
        FE::Object::SetInvisible(PackageFilename, 0x32048027u);
        RunScript(PackageFilename, 0x32048027u, "HIDE");
    } else {
        RunScript(PackageFilename, 0x257AA2CEu, "HIDE");
    }
}

void FEHubScreen::ShowYHelpLong(bool show) {
    if (show) {
        FE::Object::SetVisible(PackageFilename, 0x32048027u);
        RunScript(PackageFilename, 0x32048027u, "SHOW");
    } else {
        FE::Object::SetInvisible(PackageFilename, 0x32048027u);
        RunScript(PackageFilename, 0x32048027u, "HIDE");
    }
}

void FEHubScreen::ShowDefaultsButton(bool show) {
    // The two objects get opposite scripts, so one gives way to the other. The second is the one
    // ChangeYHelpText writes to.
    RunScript(PackageFilename, 0xDF4CBC6Au, show ? "SHOW" : "HIDE");
    RunScript(PackageFilename, 0x47E534AEu, show ? "HIDE" : "SHOW");
}

void FEHubScreen::ChangeYHelpText(const char *text) {
    Text(PackageFilename, 0x47E534AEu, text);
}

void FEHubScreen::HideProgressBar() {
    RunScript(PackageFilename, 0x7BFF347Fu, "HIDE");
}

void FEHubScreen::ToggleTrackDisplayGroup() {
    // The message is chosen from the state before the flip: while the comparison is shown, this
    // sends HIDE_COMPARE.
    Message(PackageFilename, FEHashUpper(mIsCompareTrackPreviewShown ? "HIDE_COMPARE" : "SHOW_COMPARE"));
    mIsCompareTrackPreviewShown = !mIsCompareTrackPreviewShown;
}

void FEHubScreen::DisplayTrackPreviewIcon(unsigned texture) {
    // An icon is accepted only while the preview is open, so SetTrackPreviewVisibility(true) has
    // to come first. A zero texture leaves the icon as it was.
    if (!mTrackInfoVisible || texture == 0)
        return;
    FEImage *image = FE::Image::FindImage(PackageFilename, kTrackPreviewIcon);
    FE::Object::SetVisible(image);
    FE::Image::SetTextureHash(image, texture);
}

void FEHubScreen::HideTrackPreviewIcon() {
    FE::Object::SetInvisible(PackageFilename, kTrackPreviewIcon);
}

void FEHubScreen::ShowEventsFlyInfos() {
    // The package objects are numbered 1 to 9, so with 12 events just the first nine get marks.
    // Object k belongs to vector entry k - 1.
    const int count = std::min(static_cast<int>(mTrackInfoVector.size()), kMaxFlyInfos);
    for (int k = 1; k <= count; ++k) {
        const TrackInfo &t = mTrackInfoVector[k - 1];
        if (t.HasRaced) {
            // Split screen shows the checkmark alone; the score and the ranking of an event are
            // written for a single player.
            if (!mIsSplitScreen) {
                Number(PackageFilename, FE::String::HashString("EVENT_RACED_SCORE_%d", k),
                       static_cast<int>(t.PlayerScore));
                Text(PackageFilename, FE::String::HashString("EVENT_RACED_POSITION_DATA_%d", k),
                     ValueText(INT_LOC_PLAYER_RANKING, t.PlayerRanking));
                RunScript(PackageFilename, "RACE_CHECKMARK_%d", k, "SHOW");
                RunScript(PackageFilename, "EVENT_RACED_%d", k, "SHOW");
            } else {
                RunScript(PackageFilename, "RACE_CHECKMARK_%d", k, "SHOW");
            }
        } else {
            // Hidden explicitly, since the same numbered object may still show an earlier list's
            // mark.
            RunScript(PackageFilename, "RACE_CHECKMARK_%d", k, "HIDE");
            if (!mIsSplitScreen)
                RunScript(PackageFilename, "EVENT_RACED_%d", k, "HIDE");
        }
    }
}

void FEHubScreen::HideEventsFlyInfos() {
    // Counts the current vector, so call this while it still holds the events being shown; after
    // it is emptied the loop hides nothing.
    const int count = std::min(static_cast<int>(mTrackInfoVector.size()), kMaxFlyInfos);
    for (int k = 1; k <= count; ++k) {
        RunScript(PackageFilename, "EVENT_RACED_%d", k, "HIDE");
        RunScript(PackageFilename, "RACE_CHECKMARK_%d", k, "HIDE");
    }
}

void FEHubScreen::SetTrackPreviewVisibility(bool show) {
    // Hidden whether the panel opens or closes, so an old picture does not show up with a newly
    // opened panel. DisplayTrackPreviewIcon makes it visible again once there is a texture.
    FE::Object::SetInvisible(PackageFilename, kTrackPreviewIcon);
    if (show) {
        RunScript(PackageFilename, kTrackPreviewPanel, "SHOW");
        FESound::PlayTrigger(UISND_MAIN_MAP_MENU_APPEAR);
    } else {
        Message(PackageFilename, FEHashUpper("HIDE_COMPARE"));
        // Reset together with the message, so that the next toggle begins with SHOW_COMPARE.
        mIsCompareTrackPreviewShown = false;
        RunScript(PackageFilename, kTrackPreviewPanel, "HIDE");
        FESound::PlayTrigger(UISND_MAIN_MAP_MENU_DISAPPEAR);
    }
    mTrackInfoVisible = show;
}

void FEHubScreen::RefreshTrackPreview(int index) {
    // An index outside the vector leaves the panel as it is; with an empty vector this applies to
    // any index.
    if (index < 0 || index >= static_cast<int>(mTrackInfoVector.size()))
        return;
    // Opened just once, so moving between events does not replay the appear script and sound or
    // hide the icon again.
    if (!mTrackInfoVisible)
        SetTrackPreviewVisibility(true);
    const TrackInfo &t = mTrackInfoVector[index];
    const char *pkg = PackageFilename;
    if (mIsSplitScreen) {
        for (unsigned text : {0x23C542F4u, 0x4A46C3F5u, 0x0036F344u, 0x7EEB8794u})
            Text(pkg, text, "");
        // The shared lines below still write text to three of these objects, so it is their
        // visibility, not their content, that keeps them off the screen.
        for (unsigned object : {kTrackRecordHeader, 0x3CC6F8B7u, 0x75C56F88u, 0x501DD5D7u})
            FE::Object::SetInvisible(pkg, object);
    } else {
        if (t.HasRaced) {
            Text(pkg, 0x23C542F4u, ValueText(INT_LOC_PLAYER_RANKING, t.PlayerRanking));
            Number(pkg, 0x4A46C3F5u, static_cast<int>(t.PlayerScore));
        } else {
            // Blanked so that the ranking and score of the previously highlighted event do not
            // remain.
            Text(pkg, 0x23C542F4u, "");
            Text(pkg, 0x4A46C3F5u, "");
        }
        Localised(pkg, 0x0036F344u, 0x8699590Fu);
        // The personal best comes from one of two sources: with BestIsFromLeaderBoard set, a
        // leaderboard score of 900 is shown even if PlayerRecordData holds 700.
        Number(pkg, 0x7EEB8794u, t.BestIsFromLeaderBoard ? t.UserLeaderBoardScore : t.PlayerRecordData);
    }
    Field(pkg, 0xC23A23A3u, t.RouteData);
    Localised(pkg, 0x1435B947u, t.EventNameHash);
    Field(pkg, 0x644AB208u, t.LapsData);
    Number(pkg, 0x501DD5D7u, static_cast<int>(t.RecordPoints));
    Localised(pkg, kTrackRecordHeader, 0xF28340B2u);
    Field(pkg, 0x3CC6F8B7u, t.RecordOwner);
    FE::Image::SetTextureHash(pkg, 0xF5FF3DBCu, t.EventModeHash);
    RunScript(pkg, 0x66C057BAu, t.HasRaced ? "SHOW" : "HIDE");
}
