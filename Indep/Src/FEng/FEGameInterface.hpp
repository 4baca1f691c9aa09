#pragma once
// The engine's host: supplies package data, resources, pad masks and
// drawing, and receives the messages meant for the game.

#include "FEng/FEMath.hpp"

#include <cstdint>

class FECodeListBox;
class FEMouse;
class FEObject;
class FEPackage;
struct FEMouseInfo;
struct FEMsgTarget;
struct FEObjectListEntry;
struct FEResourceRequest;

enum FEng_WarningLevel {
    FEng_NonWarning = 0,
    FEng_SoftWarning = 1,
    FEng_HardWarning = 2,
};

class FEGameInterface {
public:
    virtual ~FEGameInterface() {}

    // The bytes of a package and their number; free is set when the caller
    // is to release the block written into data.
    virtual unsigned char *GetPackageData(const char *name, unsigned char **data, bool &free,
                                          unsigned int &size) = 0;
    // Fills Handle and UserParam of each request; the answer is > 0 on success.
    virtual int LoadResources(FEPackage *package, int count, FEResourceRequest *requests) = 0;
    virtual bool UnloadResources(FEPackage *package, int count, FEResourceRequest *requests) = 0;
    virtual void PackageWasLoaded(FEPackage *package) = 0;
    virtual bool PackageWillUnload(FEPackage *package) = 0;
    virtual bool UnloadUnreferencedLibrary(FEPackage *) { return false; }
    // param1 is the control mask; param2 the package that sent the message.
    virtual void NotificationMessage(unsigned int msg, FEObject *object, unsigned int param1,
                                     FEPackage *param2) = 0;
    virtual void NotifySoundMessage(unsigned int msg, FEObject *object, unsigned int param1,
                                    FEPackage *param2) = 0;
    virtual void BeginPackageRendering(FEPackage *package) = 0;
    virtual void EndPackageRendering(FEPackage *package) = 0;
    virtual void GenerateRenderContext(unsigned short context, FEObject *object) = 0;
    virtual bool GetContextTransform(unsigned short context, FEMatrix4 &matrix) = 0;
    // Draws from the last entry to the first: greatest depth first.
    virtual void RenderObjectList(FEObjectListEntry *entries, int count);
    virtual void RenderObject(FEObject *object) = 0;
    virtual void DrawMousePointer(FEMouse &) {}
    virtual void GetViewTransformation(FEMatrix4 *matrix) = 0;
    virtual unsigned int GetJoyPadMask(unsigned char pad) = 0;
    virtual void GetMouseInfo(FEMouseInfo &info) = 0;
    virtual bool DoesPointTouchObject(float x, float y, FEObject *object) = 0;
    virtual void SetCellData(FECodeListBox *, unsigned int, unsigned int) {}
    virtual bool IsFEObjectVisible(FEObject *object) = 0;
    virtual void OutputWarning(const char *text, FEng_WarningLevel level) = 0;
    virtual void DebugMessageQueued(unsigned int, FEObject *, FEPackage *, const FEMsgTarget &,
                                    unsigned int) {}
    virtual void DebugMessageProcessed(unsigned int, const FEMsgTarget &, FEObject *, FEPackage *,
                                       unsigned int) {}
    virtual void DebugMessageBeginUpdate() {}
    virtual void DebugMessageEndUpdate() {}
};
