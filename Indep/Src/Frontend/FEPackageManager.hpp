#pragma once
// The front end's register of interface packages: one record per package
// chunk of the loaded bundles, found by name (most recently used first),
// handing the package's data to the engine and the engine's messages to the
// package's screen, and summing the packages on screen for the recorder.

#include "Frontend/FEPackageData.hpp"
#include "Nokra/bList.hpp"

struct bChunk;
class FEObject;
class FEPackage;
class MenuScreen;

class FEPackageManager {
public:
    static constexpr unsigned TICK_MESSAGE = 0xC98356BA;
    static constexpr unsigned ERROR_TICK_MESSAGE = 0xD0678849;
    static constexpr unsigned MOUSE_STATE_MESSAGE = 0x9803F6E2;

    bTList<FEPackageData> ScreenList;
    static FEPackageManager *mInstance;

    FEPackageManager() = default;
    FEPackageManager(const FEPackageManager &) = delete;
    FEPackageManager &operator=(const FEPackageManager &) = delete;
    virtual ~FEPackageManager();

    static void Init();
    static int LoaderFEngPackage(bChunk *chunk);
    static int UnloaderFEngPackage(bChunk *chunk);
    void Loader(bChunk *chunk, bool hotChunking);
    void UnLoader(bChunk *chunk, bool hotChunking);

    static const char *GetBasePkgName(const char *name);
    FEPackageData *FindFEPackageData(const char *name);
    FEPackageData *FindFEPackageData(bChunk *chunk);
    FEPackage *FindPackage(const char *name);
    MenuScreen *FindScreen(const char *name);
    // The package's bytes and their number, or null.
    unsigned char *GetPackageData(const char *name, uint32_t *size = nullptr);
    bool GetVisibility(const char *name);
    static bool SetPackageDataArg(const char *name, int arg);
    void PackageWasLoaded(FEPackage *package);
    void PackageWillBeUnloaded(FEPackage *package);
    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, FEPackage *param2);
    void NotifySoundMessage(unsigned msg, FEObject *obj, unsigned param1, FEPackage *param2);
    void BroadcastMessage(unsigned msg);
    static void Tick();
    static void ErrorTick();
    unsigned GetActiveScreensChecksum();
    void CloseAllPackages(int close_permanent);
    int GetNumRecords();
    // The records from the head, null at the end (the list head is no record).
    FEPackageData *First() const {
        return ScreenList.IsEmpty() ? nullptr : static_cast<FEPackageData *>(ScreenList.bList::GetHead());
    }
    FEPackageData *Next(const FEPackageData *d) const {
        return d->Next == ScreenList.EndOfList() ? nullptr : static_cast<FEPackageData *>(d->Next);
    }
};

unsigned FEngGetActiveScreensChecksum();
