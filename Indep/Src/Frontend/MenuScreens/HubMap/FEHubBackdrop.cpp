/*
 * Swaps the backdrop picture by double buffering: new textures go into the set named by
 * mCurImageIndex, that set fades in and the other fades out. The index flips only when the
 * fade-complete message arrives, and the FEManager is then told as well.
 */
#include "Frontend/MenuScreens/HubMap/FEHubBackdrop.hpp"

#include "FEng/FEHash.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Nokra/bPrintf.hpp"

FEHubBackdrop::FEHubBackdrop(ScreenConstructorData *data) : MenuScreen(data) {
    const char *package = GetPackageName();
    FE::Object::SetVisible(package, kBackdrop);
    FE::Object::SetScript(package, kBackdrop, FEHashUpper("WIDESCREEN"), true);
    spInstance = this;
}

FEHubBackdrop::~FEHubBackdrop() {
    if (spInstance == this)
        spInstance = nullptr;
}

void FEHubBackdrop::RefreshTexture(unsigned int *textureHashes, int rows, int columns) {
    if (!textureHashes)
        return;
    const char *package = GetPackageName();
    // The array holds two rows of four.
    for (int r = 1; r <= rows && r <= 2; ++r)
        for (int c = 1; c <= columns && c <= 4; ++c) {
            char name[32];
            bSNPrintf(name, sizeof(name), "IMAGE_%d_%d_%d", mCurImageIndex + 1, r, c);
            // The stride is always four, whatever the column count: row 2, column 1 reads element
            // 4 even when only three columns are asked for.
            FE::Image::SetTextureHash(package, FEHashUpper(name), textureHashes[(r - 1) * 4 + (c - 1)]);
        }
    if (mFirstTexture) {
        mFirstTexture = false;
        FE::Object::SetScript(package, kImage1, kShow, true);
        FE::Object::SetScript(package, kImage2, kHide, true);
        // There is no fade to wait for the first time, so completion is reported by hand. The
        // index becomes 1, and the next picture goes into IMAGE_2.
        NotificationMessage(kFadeComplete, nullptr, 0, 0);
        return;
    }
    char in[16], out[16];
    bSNPrintf(in, sizeof(in), "IMAGE_%d", mCurImageIndex + 1);
    // With index 1 the set fading in is IMAGE_2 and the one fading out is IMAGE_1.
    bSNPrintf(out, sizeof(out), "IMAGE_%d", ((mCurImageIndex + 1) % 2) + 1);
    FE::Object::SetScript(package, FEHashUpper(in), FEHashUpper("FADE_IN"), true);
    FE::Object::SetScript(package, FEHashUpper(out), FEHashUpper("FADE_OUT"), true);
}

void FEHubBackdrop::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    if (msg != kFadeComplete) {
        MenuScreen::NotificationMessage(msg, obj, param1, param2);
        return;
    }
    mCurImageIndex = (mCurImageIndex + 1) % 2;
    if (FEManager::mInstance)
        FEManager::mInstance->OnEvent(static_cast<int>(kFadeComplete));
}
