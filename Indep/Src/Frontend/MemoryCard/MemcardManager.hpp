#pragma once
// The memory-card manager: the one instance (made with the front-end
// manager) holds the card library's interface and the front end's, the data
// version of the saves, and loads the card messages of a language.

#include "Frontend/Localization/Localize.hpp"

namespace OvurmcIface {
// The card library, as the data layer asks it.
class MemcardInterface {
public:
    virtual ~MemcardInterface() = default;
    virtual bool IsResettable() const = 0;
};
} // namespace OvurmcIface

namespace Qiv::Memcard {

// The front end's side of the memory card.
class IFEMemcard {
public:
    virtual ~IFEMemcard() = default;
    // Above 0 while memory cards are in use.
    virtual int IsMemcardEnabled() const = 0;
    virtual bool IsMemcardVersioningEnabled() const = 0;
};

// The game's front-end memory-card interface: cards in use as the
// start-up switch says, versioning on.
class FEMemcardInterface : public IFEMemcard {
public:
    int IsMemcardEnabled() const override;
    bool IsMemcardVersioningEnabled() const override { return true; }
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
};

} // namespace Qiv::Memcard
