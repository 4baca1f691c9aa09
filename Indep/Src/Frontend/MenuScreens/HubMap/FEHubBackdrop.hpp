#pragma once
// The picture backdrop behind the hub's screens: two sets of 2 x 4 tiles,
// the set given new textures fading in over the other.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEHubBackdrop : public MenuScreen {
public:
    static constexpr const char *kPackage = "FEHubBackdrop.fng";
    static constexpr unsigned int kBackdrop = 0xa1c35f05u;
    static constexpr unsigned int kImage1 = 0xbf771032u;
    static constexpr unsigned int kImage2 = 0xbf771033u;
    static constexpr unsigned int kShow = 0x001ca7c0u;
    static constexpr unsigned int kHide = 0x0016a259u;
    static constexpr unsigned int kFadeComplete = 0xf4117c67u;
    static inline FEHubBackdrop *spInstance = nullptr;

    explicit FEHubBackdrop(ScreenConstructorData *data);
    ~FEHubBackdrop() override;
    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    // The tiles of the receiving set take the hashes (rows of four in the
    // array), then that set fades in; the first set shows at once.
    void RefreshTexture(unsigned int *textureHashes, int rows, int columns);

    int GetCurImageIndex() const { return mCurImageIndex; }

private:
    bool mFirstTexture = true;
    int mCurImageIndex = 0;
};
