#include "Frontend/MenuScreens/Ingame/FeMusicChyron.hpp"

#include "Nokra/bString.hpp"

namespace {

void Copy(char *to, const char *from) {
    bStrNCpy(to, from ? from : "", FeMusicChyron::kTextBytes);
    to[FeMusicChyron::kTextBytes - 1] = '\0';
}

} // namespace

bMutex &FeMusicChyron::sMusicChyronMutex() {
    // Made once, whichever thread asks first.
    static bMutex *mutex = [] {
        static bMutex m;
        m.Create();
        return &m;
    }();
    return *mutex;
}

void FeMusicChyron::Initialize() {
    sMusicChyronMutex();
    sShowMusicChyron.store(false);
}

void FeMusicChyron::QueueChyronMessage(const char *title, const char *desc1, const char *desc2) {
    bMutex &lock = sMusicChyronMutex();
    lock.Lock();
    if (sShowingMusicChyron.load())
        sDismissMusicChyron.store(true);
    if (sInFrontEnd.load(std::memory_order_acquire)) {
        Copy(sMusicTitle, title);
        Copy(sMusicDesc1, desc1);
        Copy(sMusicDesc2, desc2);
        sShowMusicChyron.store(true);
    }
    lock.Unlock();
}

bool FeMusicChyron::TakePendingSong(char *title, char *desc1, char *desc2) {
    bMutex &lock = sMusicChyronMutex();
    lock.Lock();
    const bool pending = sShowMusicChyron.load();
    if (pending) {
        Copy(title, sMusicTitle);
        Copy(desc1, sMusicDesc1);
        Copy(desc2, sMusicDesc2);
        sShowingMusicChyron.store(true);
        sShowMusicChyron.store(false);
    }
    lock.Unlock();
    return pending;
}

void FeMusicChyron::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    if (msg == kTick) {
        char title[kTextBytes], desc1[kTextBytes], desc2[kTextBytes];
        TakePendingSong(title, desc1, desc2);
    }
    MenuScreen::NotificationMessage(msg, obj, param1, param2);
}
