#pragma once
// The now-playing banner of the music player. The music side reports each
// new song from its own thread: the song waits, copied under a lock, until
// the front end's next tick takes it on the main thread.

#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"
#include "Nokra/bMutex.hpp"

#include <atomic>
#include <cstddef>

class FeMusicChyron : public MenuScreen {
public:
    static constexpr unsigned int kTick = 0xC98356BAu;
    static constexpr int kTextBytes = 256;
    static constexpr const char *kPackage = "MusicChyron.fng";

    explicit FeMusicChyron(ScreenConstructorData *data) : MenuScreen(data) {}
    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;

    // Storage kept for the screen, so that it needs no allocation while loading.
    alignas(MenuScreen) static inline unsigned char MusicChyronScreenPtr[sizeof(MenuScreen) + 64];
    static void *operator new(std::size_t, void *at) noexcept { return at; }
    static void operator delete(void *) noexcept {}

    // Makes the lock and clears the pending song.
    static void Initialize();
    // A new song, from any thread: the texts are copied (at most 255
    // characters each), so the caller's buffers may be reused at once; only
    // the front end announces it, and a newer song asks the banner showing
    // to go.
    static void QueueChyronMessage(const char *title, const char *desc1, const char *desc2);
    // On the main thread: the pending song into the caller's buffers (of
    // kTextBytes each), marked as showing; false when none is pending.
    static bool TakePendingSong(char *title, char *desc1, char *desc2);
    // The game flow's state as the main thread last published it, for
    // readers on other threads.
    static void PublishInFrontEnd(bool inFrontEnd) {
        sInFrontEnd.store(inFrontEnd, std::memory_order_release);
    }

    static inline std::atomic<bool> sShowMusicChyron{false};
    static inline std::atomic<bool> sShowingMusicChyron{false};
    static inline std::atomic<bool> sDismissMusicChyron{false};
    static inline std::atomic<bool> sInFrontEnd{false};
    // Guarded by the lock.
    static inline char sMusicTitle[kTextBytes] = {};
    static inline char sMusicDesc1[kTextBytes] = {};
    static inline char sMusicDesc2[kTextBytes] = {};

    // Pops the music chyron's package if it is pushed.
    static void Dismiss() {
        if (cFEng::mInstance && cFEng::mInstance->IsPackagePushed(kPackage))
            cFEng::mInstance->QueuePackagePop(1);
    }

private:
    static bMutex &sMusicChyronMutex();
};
