#pragma once
// The screen bound to an interface package: built by the screen factory
// when its package is pushed, deleted when the package goes away. It turns
// the package's messages into calls on the state-manager tree, plays their
// menu sounds, puts the language's glyphs on the standard button images,
// keeps the title bar fitted to its text and tells the package the aspect.

#include "QivXSound/QivXSound.hpp"

#include <cstdint>

class FEObject;
class FEPackage;

struct ScreenConstructorData {
    const char *PackageFilename = nullptr;
    FEPackage *pPackage = nullptr;
    int32_t Arg = 0;
};

class MenuScreen {
public:
    // The mapping collection's table of message sounds ("SoundMapping").
    static constexpr unsigned int kMessageSoundsKey = 0x46BB78E9u;
    static constexpr unsigned int kMainGroup = 0xFB3B0BD0u;
    static constexpr unsigned int kSetWidescreen = 0x62F3EB33u;
    static constexpr unsigned int kSetStandard = 0x87E7CB3Bu;

    bool mPlaySound = true;
    uint32_t mDirectionForNextSound = 0;
    const char *PackageFilename = nullptr;
    ScreenConstructorData ConstructData;
    bool IsGarageScreen = false;

    explicit MenuScreen(ScreenConstructorData *data);
    MenuScreen(const MenuScreen &) = delete;
    MenuScreen &operator=(const MenuScreen &) = delete;
    virtual ~MenuScreen();
    virtual void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2);
    virtual eMenuSoundTriggers NotifySoundMessage(unsigned msg, eMenuSoundTriggers trigger) {
        (void)msg;
        return trigger;
    }
    virtual void SetInitialOption(int) {}
    // Makes the option of that description hash current (state managers
    // restore the option last selected in a state this way).
    virtual void SetInitialOptionUsingDescHash(int option) { mInitialOption = option; }
    virtual void ShowHelpbar(char *) {}
    virtual void ShowScreen(bool show);
    virtual void InitInstance();
    virtual void SetAspectRatio();

    // What the package manager hands on; param2 is the sending package.
    void BaseNotify(unsigned msg, FEObject *obj, unsigned param1, FEPackage *param2);
    void BaseNotifySound(unsigned msg, FEObject *obj, unsigned param1, FEPackage *param2);
    const char *GetPackageName() const { return PackageFilename; }
    FEPackage *GetPackage() const { return ConstructData.pPackage; }
    void SetAsGarageScreen() { IsGarageScreen = true; }
    int GetActiveButtons() const { return 0; }
    // The last message handed to the screen (0 before any).
    unsigned GetLastNotified() const { return mLastNotified; }
    // The option last restored (-1 before any).
    int mInitialOption = -1;

protected:
    void RefreshTitleBar();
    void SetTitle(unsigned hash);

private:
    eMenuSoundTriggers GetSoundTriggerFromFEMsg(unsigned msg, int *index) const;
    unsigned mLastNotified = 0;
};
