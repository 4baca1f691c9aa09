#pragma once
// Interface packages drawn through the game's front-end renderer and the
// host GS: an engine whose host hands it the package manager's packages,
// names resources by the hash of their base name and sends every object
// it draws to cFEngRender. Used by fngview and the tests of the renderer.

#include "FEng/FEGameInterface.hpp"
#include "tools/lib/ModelPicture.hpp"

#include <string>
#include <vector>

class FEngine;
class FEPackage;

namespace FrontEndPicture {

// Threads and timer, the renderer's textures and drawing path, the engine
// pool, the package manager and the front-end renderer (once).
void Start();

class PictureHost : public FEGameInterface {
public:
    std::vector<std::string> Warnings;

    unsigned char *GetPackageData(const char *name, unsigned char **data, bool &free,
                                  unsigned int &size) override;
    int LoadResources(FEPackage *package, int count, FEResourceRequest *requests) override;
    bool UnloadResources(FEPackage *, int, FEResourceRequest *) override { return true; }
    void PackageWasLoaded(FEPackage *package) override;
    bool PackageWillUnload(FEPackage *package) override;
    void NotificationMessage(unsigned int, FEObject *, unsigned int, FEPackage *) override {}
    void NotifySoundMessage(unsigned int, FEObject *, unsigned int, FEPackage *) override {}
    void BeginPackageRendering(FEPackage *package) override;
    void EndPackageRendering(FEPackage *package) override;
    void GenerateRenderContext(unsigned short context, FEObject *object) override;
    bool GetContextTransform(unsigned short context, FEMatrix4 &matrix) override;
    void RenderObject(FEObject *object) override;
    void GetViewTransformation(FEMatrix4 *) override {}
    unsigned int GetJoyPadMask(unsigned char) override { return 0; }
    void GetMouseInfo(FEMouseInfo &) override {}
    bool DoesPointTouchObject(float, float, FEObject *) override { return false; }
    bool IsFEObjectVisible(FEObject *object) override;
    void OutputWarning(const char *text, FEng_WarningLevel) override { Warnings.push_back(text ? text : ""); }

    FEngine *Engine = nullptr;
};

// The upper-case base name of a resource path (after the last "/" or "\",
// before the last "."), as resource handles are named.
std::string BaseName(const char *path);

// A picture of what the engine draws now.
bool Draw(FEngine &engine, int width, int height, ModelPicture::Picture *picture, std::string *error);

} // namespace FrontEndPicture
