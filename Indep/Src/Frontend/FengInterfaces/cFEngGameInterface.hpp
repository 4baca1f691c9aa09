#pragma once
// The game's side of the engine's host contract: package bytes from the
// package manager, resource names turned into handles, the engine's
// messages to the screens, which packages are drawn and how.

#include "FEng/FEGameInterface.hpp"
#include "FEng/FETypeLib.hpp"

class FEngine;

// Set by the file system when the disc cannot be read.
extern int g_discErrorOccured;
// A package name: only that package is drawn (null: all).
extern const char *FEngPleaseRenderSinglePackage;

class cFEngGameInterface : public FEGameInterface {
public:
    static constexpr unsigned int kDiscErrorHash = 0x942C98B5u; // "DiscError.fng"
    static constexpr int kMovieNameSize = 256;
    static cFEngGameInterface *pInstance;

    cFEngGameInterface();
    ~cFEngGameInterface() override;

    unsigned char *GetPackageData(const char *name, unsigned char **data, bool &free,
                                  unsigned int &size) override;
    int LoadResources(FEPackage *package, int count, FEResourceRequest *requests) override;
    bool UnloadResources(FEPackage *package, int count, FEResourceRequest *requests) override;
    void PackageWasLoaded(FEPackage *package) override;
    bool PackageWillUnload(FEPackage *package) override;
    void NotificationMessage(unsigned int msg, FEObject *object, unsigned int param1,
                             FEPackage *param2) override;
    void NotifySoundMessage(unsigned int msg, FEObject *object, unsigned int param1,
                            FEPackage *param2) override;
    void BeginPackageRendering(FEPackage *package) override;
    void EndPackageRendering(FEPackage *package) override;
    void GenerateRenderContext(unsigned short context, FEObject *object) override;
    bool GetContextTransform(unsigned short context, FEMatrix4 &matrix) override;
    void RenderObject(FEObject *object) override;
    void GetViewTransformation(FEMatrix4 *) override {}
    unsigned int GetJoyPadMask(unsigned char pad) override;
    void GetMouseInfo(FEMouseInfo &) override {}
    bool DoesPointTouchObject(float x, float y, FEObject *object) override;
    bool IsFEObjectVisible(FEObject *object) override;
    // Said in the log; a main menu that cannot be pushed ends the program,
    // which has no screen without it.
    void OutputWarning(const char *text, FEng_WarningLevel level) override;

    // The part of path after its last '/' or '\' and before its last '.'
    // (a '.' at index 0 does not count); empty when that '.' is in a folder
    // name. At most size - 1 characters.
    static void GetBaseName(char *out, int size, const char *path);
    void HackClearCache(FEPackage *package);

    bool RenderThisPackage = true;
    int iGameMode = 0;
    // The engine the loaded packages are updated with.
    FEngine *pEngine = nullptr;
};

extern FEColor gNormal;
extern FEColor gTint;
extern FEColor gRapsheet;
