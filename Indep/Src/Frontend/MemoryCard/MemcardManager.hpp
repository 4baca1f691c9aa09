#pragma once
// The memory-card manager: the one instance (made with the front-end
// manager) holds the card library's interface and the front end's, the data
// version of the saves, and loads the card messages of a language.

#include <cstddef>
#include <vector>

#include "Frontend/Localization/Localize.hpp"
#include "ovurmemcard/source/lib/cmn/MemcardInterface.hpp"

namespace Qiv::Core {
class Locale;
}

namespace Qiv::Memcard {

// The front end's side of the memory card.
class IFEMemcard {
public:
    virtual ~IFEMemcard() = default;
    // Above 0 while memory cards are in use.
    virtual int IsMemcardEnabled() const = 0;
    virtual bool IsMemcardVersioningEnabled() const = 0;
    // The game's names and versions, as the save files ask them.
    virtual const char *GetProfileName() const { return ""; }
    virtual const char *GetCareerName() const { return ""; }
    virtual const char *MemcardGameTitleShort() const { return ""; }
    virtual int GetGameVersion() const { return 0; }
    virtual bool GetGameVersionValid(int) const { return true; }
};

// The game's front-end memory-card interface: cards in use as the
// start-up switch says, versioning on.
class FEMemcardInterface : public IFEMemcard {
public:
    int IsMemcardEnabled() const override;
    bool IsMemcardVersioningEnabled() const override { return true; }
    const char *GetProfileName() const override;
    const char *GetCareerName() const override { return ""; }
    const char *MemcardGameTitleShort() const override;
    int GetGameVersion() const override;
    bool GetGameVersionValid(int version) const override;
};

// An entry found on the card.
struct MemcardEntry {
    char mName[36] = {};
};

class MemcardManager {
public:
    static MemcardManager *spInstance;
    static bool mMemcardEnabled;

    MemcardManager();
    virtual ~MemcardManager();
    // Makes the one manager (a second call keeps the first).
    static void Init();

    // The first call makes the game's memory-card interface, whose image
    // records join the career file.
    virtual void LoadOvurmcMessages(Localize::eLanguages language);

    IFEMemcard *GetFeMemcardInterface() const { return mpFeInterface; }
    // ASCII to the card browser's Shift-JIS, at most capacity units.
    static void ConvertAsciiToSjisString(const char *ascii, unsigned short *sjis, size_t capacity);
    // The text of a library message id (16-bit characters), or null.
    const char *GetOvurmcMsg(int id) const;
    static const char *StaticGetOvurmcMsg(int id);
    // One line: the records of each save file and the message texts loaded.
    void ReportSaveFiles() const;
    int GetDataVersionNumber() const { return mDataVersion; }
    void SetDataVersionNumber(int version) { mDataVersion = version; }
    void Update(int milliseconds) { mElapsed += milliseconds; }

    IFEMemcard *mpFeInterface = nullptr;
    OvurmcIface::MemcardInterface *mpIMemcard = nullptr;
    bool mReset = false;
    bool mDoNotDefaultData = false;
    int mDataVersion = 0;
    int mElapsed = 0;
    Localize::eLanguages mLanguage = Localize::eLANGUAGE_NONE;
    std::vector<MemcardEntry> mEntries;
    // The library's message texts and their reader.
    void *mpOvurmcMsgFile = nullptr;
    Qiv::Core::Locale *mpLocale = nullptr;
};

} // namespace Qiv::Memcard
