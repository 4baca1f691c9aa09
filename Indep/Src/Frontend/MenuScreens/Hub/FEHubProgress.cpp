/*
 * Turns one HubProgressData snapshot into text and scripts on the screen's own package: the score,
 * the points still missing for each target, and the best score. Update does the drawing and keeps
 * no copy of the data, so a changed score shows after another call. The static pointer holds the
 * latest constructed screen until that one is destroyed.
 */
#include "Frontend/MenuScreens/Hub/FEHubProgress.hpp"

#include "FEng/FEHash.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"

FEHubProgress *FEHubProgress::spInstance = nullptr;

namespace {

constexpr unsigned kHeader = 0x6AF9734Cu;

void Show(const char *package, unsigned object) {
    FE::Object::SetScript(package, object, FEHashUpper("SHOW"), true);
}

void Hide(const char *package, unsigned object) {
    FE::Object::SetScript(package, object, FEHashUpper("HIDE"), true);
}

void Number(const char *package, unsigned object, int value) {
    FE::String::Printf(package, object, "{0:d}", value);
}

} // namespace

FEHubProgress::FEHubProgress(ScreenConstructorData *data) : MenuScreen(data) {
    spInstance = this;
}

FEHubProgress::~FEHubProgress() {
    if (spInstance == this)
        spInstance = nullptr;
}

void FEHubProgress::Update(const HubProgressData &data, bool noWin) {
    const char *pkg = PackageFilename;
    // The header names the best reached of plain, won and dominated.
    FE::String::SetLanguageHash(pkg, kHeader, 0x6984B5B7u);
    if (noWin) {
        Hide(pkg, 0xCA45C2B7u);
        Hide(pkg, 0x413AC5F1u);
    } else if (data.mCurScore >= data.mWinTarget) {
        FE::String::SetLanguageHash(pkg, kHeader, 0x93613905u);
        Show(pkg, 0x413AC5F1u);
    } else {
        Number(pkg, 0x48E22B08u, data.mWinTarget - data.mCurScore);
    }
    // Tested apart from the win target and after it, so the dominated header replaces the won one.
    // With a score of 1200 against targets of 1000 and 1500, the header stays on won and 1500 -
    // 1200 = 300 is printed as the remainder.
    if (data.mCurScore >= data.mDominateTarget) {
        FE::String::SetLanguageHash(pkg, kHeader, 0xCE45A946u);
        Show(pkg, 0x9ACB14D4u);
    } else {
        Number(pkg, 0x5039D68Bu, data.mDominateTarget - data.mCurScore);
    }
    Number(pkg, 0x55D52EBDu, data.mCurScore);
    Number(pkg, 0xB5B110D6u, data.mTopScore);
}

void FEHubProgress::HideTopFriendScoreData() {
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(0x7D5DA7A2u, PackageFilename, nullptr);
}
