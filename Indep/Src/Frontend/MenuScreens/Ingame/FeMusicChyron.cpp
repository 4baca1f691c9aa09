/*
 * Carries a song from the thread that reports it to a banner on screen. QueueChyronMessage copies
 * the texts under the lock, the next tick takes them out through TakePendingSong, and Summon finds
 * the screen and calls SetText. The title goes into the base's queue and the other two texts into
 * a parallel queue, which Show empties one entry per banner. Atomic flags record whether a song is
 * pending, showing or asked to leave.
 */
#include "Frontend/MenuScreens/Ingame/FeMusicChyron.hpp"

#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FEPackageManager.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Misc/GameFlow.hpp"
#include "Nokra/bString.hpp"

namespace {

// Null is copied as an empty string, and the last byte is always zeroed, so a 300-character title
// keeps its first 255.
void Copy(char *to, const char *from) {
    bStrNCpy(to, from ? from : "", FeMusicChyron::kTextBytes);
    to[FeMusicChyron::kTextBytes - 1] = '\0';
}

} // namespace

bMutex &FeMusicChyron::sMusicChyronMutex() {
    // Made once, whichever thread asks first.
    static bMutex *mutex = [] {
        // Create runs inside the static's initialiser, so no caller can receive the mutex before
        // it exists.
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
    // The dismissal sits outside the front-end check, so a showing banner is asked to go even when
    // the new song won't be announced.
    if (sShowingMusicChyron.load())
        sDismissMusicChyron.store(true);
    // The acquire pairs with the release in PublishInFrontEnd. There is one pending slot, so two
    // songs queued between ticks leave just the later one.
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
        // Both flags change under the lock, so a song queued after this finds the banner marked as
        // showing and asks it to leave.
        sShowingMusicChyron.store(true);
        sShowMusicChyron.store(false);
    }
    lock.Unlock();
    return pending;
}

FeMusicChyron::FeMusicChyron(ScreenConstructorData *data) : FeChyronBase(data) {
    mDelayLength = kOutsideFrontEndDelay;
}

FeMusicChyron::~FeMusicChyron() {
    // SetText allocates the entries and the queue owns them; those not yet shown are freed here.
    mMusicMessageQueue.DeleteAllElements();
}

void FeMusicChyron::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    if (msg == kTick) {
        char title[kTextBytes], desc1[kTextBytes], desc2[kTextBytes];
        // The song is taken before the base sees the tick, so its banner is already queued when
        // the base handles it. The buffers are filled only when this returns true.
        if (TakePendingSong(title, desc1, desc2))
            Summon(title, desc1, desc2);
    }
    FeChyronBase::NotificationMessage(msg, obj, param1, param2);
}

void FeMusicChyron::Summon(const char *title, const char *desc1, const char *desc2) {
    if (!TheGameFlowManager.IsInFrontend() || !FEPackageManager::mInstance)
        return;
    auto *screen = dynamic_cast<FeMusicChyron *>(FEPackageManager::mInstance->FindScreen(kPackage));
    if (!screen)
        return;
    FESound::Play("SOUND_MUSIC_CHYRON_IN");
    screen->SetText(title, desc1, desc2);
}

void FeMusicChyron::SetText(const char *title, const char *desc1, const char *desc2) {
    // The base's queue must grow first, because the trimming below measures against its count.
    QueueMessage(title, CHYRON_GAME, 3, true);
    auto *entry = new FeMusicChyronMessage;
    Localize::PackedStringToWideString(entry->Desc1, FeMusicChyronMessage::kChars, desc1 ? desc1 : "");
    Localize::PackedStringToWideString(entry->Desc2, FeMusicChyronMessage::kChars, desc2 ? desc2 : "");
    // Trimming takes the oldest entry, as the base does. With 100 banners waiting, a new title
    // leaves the base at 100 and this queue at 101, so one entry goes from the head.
    mMusicMessageQueue.AddTail(entry);
    // The two queues go together: one entry for each banner the base keeps.
    while (mMusicMessageQueue.CountElements() > mMessageQueue.CountElements())
        delete mMusicMessageQueue.RemoveHead();
}

void FeMusicChyron::Show() {
    if (FeMusicChyronMessage *entry = mMusicMessageQueue.RemoveHead()) {
        FEString *artist = FE::String::FindString(GetPackageName(), kArtistName);
        FEString *album = FE::String::FindString(GetPackageName(), kAlbumName);
        if (artist)
            artist->SetString(reinterpret_cast<const short *>(entry->Desc1));
        if (album)
            album->SetString(reinterpret_cast<const short *>(entry->Desc2));
        const float a = GetStringLength(artist, entry->Desc1);
        const float b = GetStringLength(album, entry->Desc2);
        // The wider of the two lines is stored before the base's Show runs, ready for
        // GetLongestSecondaryMessageLength.
        mCurLongestString = a > b ? a : b;
        delete entry;
    }
    FeChyronBase::Show();
}

float FeMusicChyron::GetDisplayLength() {
    // The exchange reads and clears the request in one step, so one request shortens one answer
    // and later calls return 4 s again.
    if (sDismissMusicChyron.exchange(false))
        return 0.0f;
    return kSongSeconds;
}

void FeMusicChyron::SignalChyronTransitionOut() {
    FESound::Play("SOUND_MUSIC_CHYRON_OUT");
    // From here a new song no longer raises a dismissal.
    sShowingMusicChyron.store(false);
}
