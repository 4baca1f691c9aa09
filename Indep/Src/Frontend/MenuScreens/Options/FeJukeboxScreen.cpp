/*
 * Shows a window of three playlist songs of profile 0 and tells the "Juke" listeners when the
 * screen opens and closes. A datum carries just a playlist index; each slot looks the song up
 * again through Entry whenever it redraws, so nothing about a song is stored here. The same index
 * comes back from GetCurrentSong.
 */
#include "Frontend/MenuScreens/Options/FeJukeboxScreen.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/FEUserProfile.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Generated/Messages/MControlRouteweaver.hpp"
#include "eventsys/EventSys.hpp"

namespace {

// Gives null without a profile or once the index reaches the playlist's size, so callers must test
// the result.
const JukeboxEntry *Entry(unsigned int index) {
    UserProfile *profile = UserProfile::Get(0);
    if (!profile || static_cast<int>(index) >= profile->GetPlaylist().size())
        return nullptr;
    return &profile->GetPlaylist()[static_cast<int>(index)];
}

} // namespace

void JukeboxSlot::Update(ArrayDatum *datum, bool selected, FEObject *cursor) {
    ArraySlot::Update(datum, selected, cursor);
    const JukeboxEntry *entry = datum ? Entry(datum->GetHash()) : nullptr;
    // A row without a song keeps its previous texts; only the base class has updated it by then.
    if (!entry)
        return;
    // The sample songs carry no identifier string: their names stay empty.
    for (FEString *s : {mSong, mArtist, mAlbum})
        if (s)
            FE::String::Printf(static_cast<FEObject *>(s), "{0:s}", "");
    FE::String::SetLanguageHash(mPlayablility, entry->PlayabilityField != 0 ? FeJukeboxScreen::kPlayOn
                                                                            : FeJukeboxScreen::kPlayOff);
}

FeJukeboxScreen::FeJukeboxScreen(ScreenConstructorData *data)
    : ArrayScrollerMenu(data, 1, kRows, true, false) {
    mInstance = this;
    // Object names count from 1. A row the package lacks is skipped, so there may be fewer slots
    // than kRows.
    for (int n = 1; n <= kRows; ++n) {
        FEObject *row = FE::Object::FindObject(PackageFilename, FE::String::HashString("TUNQ_INFO_%d", n));
        if (!row)
            continue;
        AddSlot(new JukeboxSlot(
            row, FE::String::FindString(PackageFilename, FE::String::HashString("TUNQ_TITLE_%d", n)),
            FE::String::FindString(PackageFilename, FE::String::HashString("TUNQ_ARTIST_%d", n)),
            FE::String::FindString(PackageFilename, FE::String::HashString("TUNQ_ALBUM_%d", n)),
            FE::String::FindString(PackageFilename, FE::String::HashString("TUNQ_STATE_%d", n))));
    }
    MControlRouteweaver(true, 0, 0, 0).Send(EventSys::Hash32("Juke"));
}

FeJukeboxScreen::~FeJukeboxScreen() {
    // Pairs with the message of the constructor: true on opening, false on closing.
    MControlRouteweaver(false, 0, 0, 0).Send(EventSys::Hash32("Juke"));
    // Leaves the pointer alone if a newer screen has already taken it.
    if (mInstance == this)
        mInstance = nullptr;
}

int FeJukeboxScreen::GetCurrentSong() const {
    const ArrayDatum *d = GetCurrentDatum();
    return d ? static_cast<int>(d->GetHash()) : -1;
}

void FeJukeboxScreen::RefreshHeader() {
    ArrayScrollerMenu::RefreshHeader();
    FE::String::SetLanguageHash(PackageFilename, kPlayStateLine,
                                DALInt(DAL_OPTIONS_QIV_TUNQ_CLASS_FILTER) != 0 ? 0x262890FEu : 0x34EDA240u);
    FE::String::SetLanguageHash(PackageFilename, kFilterLine, 0xEBC07EEAu);
    FE::Image::SetTextureHash(PackageFilename, kFilterImage, 0xAD55F10Bu);
    // Numbers follow the scroll position: with a start datum of 4 the rows read 5, 6 and 7. They
    // are written even for rows without a song.
    for (int n = 1; n <= kRows; ++n)
        FE::String::Printf(PackageFilename, FE::String::HashString("TUNQ_INDEX_%d", n), "{0:d}",
                           GetStartDatum() + n);
}
