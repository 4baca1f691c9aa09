#pragma once
// The jukebox ("FEJukebox.fng"): three rows of the profile's playlist, each
// a song's title, artist, album and play state, with its number.

#include "Frontend/MenuScreens/Common/feArrayScrollerMenu.hpp"

#include <cstdint>

class FEString;

// A song: its playlist index as both hash and description.
class JukeboxDatum : public ArrayDatum {
public:
    explicit JukeboxDatum(unsigned int index) : ArrayDatum(index, index) {}
};

class JukeboxSlot : public ArraySlot {
public:
    JukeboxSlot(FEObject *row, FEString *song, FEString *artist, FEString *album, FEString *state)
        : ArraySlot(row), mSong(song), mArtist(artist), mAlbum(album), mPlayablility(state) {}
    void Update(ArrayDatum *datum, bool selected, FEObject *cursor) override;

    FEString *mSong;
    FEString *mArtist;
    FEString *mAlbum;
    FEString *mPlayablility;
};

class FeJukeboxScreen : public ArrayScrollerMenu {
public:
    static constexpr int kRows = 3;
    static constexpr unsigned int kPlayStateLine = 0xCA74A2FAu;
    static constexpr unsigned int kFilterLine = 0x4B2CF2D1u;
    static constexpr unsigned int kFilterImage = 0xD6494A2Au;
    static constexpr unsigned int kPlayOn = 0x417B2604u;
    static constexpr unsigned int kPlayOff = 0x70DFE5C2u;
    static inline FeJukeboxScreen *mInstance = nullptr;

    explicit FeJukeboxScreen(ScreenConstructorData *data);
    ~FeJukeboxScreen() override;
    void RefreshHeader() override;
    // The playlist index of the current song; -1 with none.
    int GetCurrentSong() const;

    bool mReorderMode = false;
    int mFilter = 1;
};
