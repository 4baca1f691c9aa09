#pragma once
// The FeMusicChyron screen: a least screen until its flow is built.

#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"
#include "Misc/GameFlow.hpp"
#include "Nokra/bString.hpp"

#include <cstddef>

class FeMusicChyron : public MenuScreen {
public:
    explicit FeMusicChyron(ScreenConstructorData *data) : MenuScreen(data) {}
    // Storage kept for the screen, so that it needs no allocation while loading.
    alignas(MenuScreen) static inline unsigned char MusicChyronScreenPtr[sizeof(MenuScreen) + 64];
    static void *operator new(std::size_t, void *at) noexcept { return at; }
    static void operator delete(void *) noexcept {}
    static constexpr const char *kPackage = "MusicChyron.fng";
    // The now-playing notice for the chyron widget: the texts are copied, so
    // the caller's buffers may be reused at once; only the front end shows it.
    static void QueueChyronMessage(const char *title, const char *artist, const char *album) {
        if (!TheGameFlowManager.IsInFrontend())
            return;
        bStrNCpy(mTitle, title ? title : "", kTextBytes);
        bStrNCpy(mArtist, artist ? artist : "", kTextBytes);
        bStrNCpy(mAlbum, album ? album : "", kTextBytes);
        mTitle[kTextBytes - 1] = mArtist[kTextBytes - 1] = mAlbum[kTextBytes - 1] = 0;
        mPending = true;
    }
    static constexpr int kTextBytes = 256;
    static inline char mTitle[kTextBytes] = {};
    static inline char mArtist[kTextBytes] = {};
    static inline char mAlbum[kTextBytes] = {};
    static inline bool mPending = false;
    // Pops the music chyron's package if it is pushed.
    static void Dismiss() {
        if (cFEng::mInstance && cFEng::mInstance->IsPackagePushed(kPackage))
            cFEng::mInstance->QueuePackagePop(1);
    }
};
