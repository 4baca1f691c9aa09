#pragma once
// The now-playing banner of the music player. The music side reports each
// new song from its own thread: the song waits, copied under a lock, until
// the front end's next tick takes it on the main thread.

#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Ingame/FeChyron.hpp"
#include "Nokra/bMutex.hpp"

#include <atomic>
#include <cstddef>

// The artist and album of one queued song banner.
struct FeMusicChyronMessage : public bTNode<FeMusicChyronMessage> {
    static constexpr int kChars = 300;
    unsigned short Desc1[kChars] = {};
    unsigned short Desc2[kChars] = {};
};

class FeMusicChyron : public FeChyronBase {
public:
    static constexpr int kTextBytes = 256;
    static constexpr const char *kPackage = "QIV_TUNQ.fng";
    static constexpr unsigned int kArtistName = 0x11DB9E17u;
    static constexpr unsigned int kAlbumName = 0x48097852u;
    static constexpr float kSongSeconds = 4.0f;
    static constexpr float kOutsideFrontEndDelay = 5.0f;

    explicit FeMusicChyron(ScreenConstructorData *data);
    ~FeMusicChyron() override;
    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    void Show() override;
    float GetLongestSecondaryMessageLength() override { return mCurLongestString; }
    // A song's banner stays 4 s; a newer song makes it go at the next tick.
    float GetDisplayLength() override;
    void SignalChyronTransitionOut() override;

    // The song's banner on the music screen, in the front end only.
    static void Summon(const char *title, const char *desc1, const char *desc2);
    void SetText(const char *title, const char *desc1, const char *desc2);

    float mCurLongestString = 0.0f;
    bTList<FeMusicChyronMessage> mMusicMessageQueue;

    // Storage kept for the screen, reused each time its package is pushed.
    alignas(std::max_align_t) static inline unsigned char MusicChyronScreenPtr[FeChyron::kScreenBytes];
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

    // Pops the music banner's package if it is pushed.
    static void Dismiss() {
        if (cFEng::mInstance && cFEng::mInstance->IsPackagePushed(kPackage))
            cFEng::mInstance->PopNoControlPackage(kPackage);
    }

private:
    static bMutex &sMusicChyronMutex();
};
