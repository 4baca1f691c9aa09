#pragma once
// A localised string table ("LOCH"), read in place: a header with the
// language offsets, one chunk per language holding offsets of its 16-bit
// texts, and an optional index mapping 16-bit keys to string numbers.

#include <cstddef>
#include <cstdint>

namespace Qiv::Core {

class Locale {
public:
    enum LocaleState { LANGUAGEID = 0, LANGUAGECOUNT = 1, STRINGCOUNT = 2, HASINDEX = 3 };
    enum CharacterType { CT_ASCII = 0, CT_UNICODE = 1 };
    static constexpr uint32_t LOCALE_HEADERCHUNKID = 0x48434F4C;

    // Checks a whole table before anything reads it: every offset, count
    // and chunk size inside the file, every text ending inside its chunk,
    // the index inside the file and naming strings that exist. Null when
    // the table is sound, otherwise what is wrong.
    static const char *Validate(const void *data, size_t size);

    // Over a table that Validate accepted; the data stays the caller's.
    Locale(const void *data, CharacterType type);

    void SetLanguage(int language) { mLanguageId = language; }
    int GetState(LocaleState state) const;
    // The text of a string number (a key when the table has an index), or
    // null; 16-bit units, possibly unaligned.
    const char *GetString(int id) const;
    // The string number of a key, or -1.
    int GetStringIDByIndex(uint16_t key) const;

    const uint8_t *mLocaleFile;
    int mLanguageId;
    int mLanguageCount;

private:
    const uint8_t *LanguageChunk() const;
};

} // namespace Qiv::Core
