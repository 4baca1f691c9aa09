#pragma once
// The screen bound to an interface package: built by the screen factory
// when its package is pushed, deleted when the package goes away. The
// engine's messages for the package reach it through NotificationMessage.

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
    bool mPlaySound = true;
    uint32_t mDirectionForNextSound = 0;
    const char *PackageFilename = nullptr;
    ScreenConstructorData ConstructData;
    bool IsGarageScreen = false;

    explicit MenuScreen(ScreenConstructorData *data) {
        if (data) {
            ConstructData = *data;
            PackageFilename = data->PackageFilename;
        }
    }
    MenuScreen(const MenuScreen &) = delete;
    MenuScreen &operator=(const MenuScreen &) = delete;
    virtual ~MenuScreen() {}
    virtual void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
        (void)msg, (void)obj, (void)param1, (void)param2;
    }
    virtual void InitInstance() {}
    // Makes the option of that description hash current (state managers
    // restore the option last selected in a state this way).
    virtual void SetInitialOptionUsingDescHash(int option) { mInitialOption = option; }
    int mInitialOption = -1;

    // What the package manager hands on; param2 is the sending package.
    void BaseNotify(unsigned msg, FEObject *obj, unsigned param1, FEPackage *param2) {
        mLastNotified = msg;
        NotificationMessage(msg, obj, param1, 0);
        (void)param2;
    }
    void BaseNotifySound(unsigned msg, FEObject *obj, unsigned param1, FEPackage *param2) {
        (void)msg, (void)obj, (void)param1, (void)param2;
    }
    const char *GetPackageName() const { return PackageFilename; }
    FEPackage *GetPackage() const { return ConstructData.pPackage; }
    // The last message handed to the screen (0 before any).
    unsigned GetLastNotified() const { return mLastNotified; }

private:
    unsigned mLastNotified = 0;
};
