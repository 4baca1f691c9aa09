/*
 * Connects an FEngine to the package manager and to cFEngRender so that packages can be drawn into
 * a picture. Start has to run first, since the rendering callbacks of PictureHost use
 * cFEngRender::mInstance without a null test. The host supplies package bytes, resource handles
 * and transforms, and passes objects on to the renderer; Draw runs one engine render inside
 * ModelPicture::DrawFrontEnd.
 */
#include "tools/lib/FrontEndPicture.hpp"

#include "FEng/FEGroup.hpp"
#include "FEng/FEPackage.hpp"
#include "FEng/FEngStandard.hpp"
#include "FEng/FEngine.hpp"
#include "Frontend/FEPackageManager.hpp"
#include "Frontend/FEngRender.hpp"
#include "Nokra/bStringHash.hpp"
#include "ovurcore/system/Thread.hpp"
#include "ovurcore/system/Timer.hpp"

#include <cctype>
#include <cstring>

namespace FrontEndPicture {

namespace {

// Drops the cached drawing of every object of a package that goes.
class Disconnect : public FEObjectCallback {
public:
    bool Callback(FEObject *object) override {
        if (cFEngRender::mInstance)
            cFEngRender::mInstance->RemoveCachedRender(object);
        return true;
    }
};

} // namespace

void Start() {
    static bool started = false;
    if (started)
        return;
    started = true;
    THREAD_init();
    TIMER_setvideomode(1);
    TIMER_init(100);
    ModelPicture::Start();
    InitFEngMemoryPool();
    // Instances that exist already are kept, so a program that has set up the manager or the
    // renderer itself can still call Start.
    if (!FEPackageManager::mInstance)
        FEPackageManager::Init();
    if (!cFEngRender::mInstance)
        new cFEngRender();
}

// The name runs from after the last slash to the last dot: for "ui/logo.tga" start is 3 and dot is
// 7, so four characters are taken and the result is "LOGO". A null path counts as an empty one and
// gives an empty name.
std::string BaseName(const char *path) {
    std::string p = path ? path : "";
    const size_t slash = p.find_last_of("/\\");
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = p.find_last_of('.');
    std::string name;
    if (dot != std::string::npos && dot > 0 && dot >= start)
        name = p.substr(start, dot - start);
    else if (dot == std::string::npos || dot == 0)
        name = p.substr(start);
    for (char &c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

unsigned char *PictureHost::GetPackageData(const char *name, unsigned char **, bool &free,
                                           unsigned int &size) {
    free = false;
    if (!FEPackageManager::mInstance)
        return nullptr;
    uint32_t n = 0;
    unsigned char *bytes = FEPackageManager::mInstance->GetPackageData(name, &n);
    size = n;
    return bytes;
}

int PictureHost::LoadResources(FEPackage *, int count, FEResourceRequest *requests) {
    for (int i = 0; i < count; ++i) {
        // The handle depends on the base name alone, so files of the same name in different
        // folders share one.
        requests[i].Handle = bStringHash(BaseName(requests[i].pFilename).c_str());
        requests[i].UserParam = 0;
    }
    return 1;
}

void PictureHost::PackageWasLoaded(FEPackage *package) {
    package->InitializePackage();
    package->bExecuting = true;
    // Engine must be set before a package that is not a library loads, as this first update is
    // handed it.
    if (!package->bIsLibrary)
        package->Update(Engine, 0);
}

bool PictureHost::PackageWillUnload(FEPackage *package) {
    Disconnect d;
    FEGroup::ForAll(package->GetFirstObject(), &d);
    return true;
}

void PictureHost::BeginPackageRendering(FEPackage *package) {
    cFEngRender::mInstance->PrepForPackage(package);
}

void PictureHost::EndPackageRendering(FEPackage *package) {
    cFEngRender::mInstance->PackageFinished(package);
}

void PictureHost::GenerateRenderContext(unsigned short context, FEObject *object) {
    cFEngRender::mInstance->GenerateRenderContext(context, object);
}

bool PictureHost::GetContextTransform(unsigned short context, FEMatrix4 &matrix) {
    matrix.Identify();
    // Context 0 keeps the identity matrix; other contexts copy theirs from the renderer.
    if (context != 0)
        std::memcpy(&matrix, &cFEngRender::mInstance->GetRenderContext(context)->matrix, sizeof(matrix));
    return true;
}

void PictureHost::RenderObject(FEObject *object) {
    cFEngRender::mInstance->AddToRenderList(object);
}

bool PictureHost::IsFEObjectVisible(FEObject *object) {
    // Bit 0 of Flags hides an object, and a null object counts as hidden.
    return object && !(object->Flags & 1);
}

bool Draw(FEngine &engine, int width, int height, ModelPicture::Picture *picture, std::string *error) {
    return ModelPicture::DrawFrontEnd([&] { engine.Render(); }, width, height, picture, error);
}

} // namespace FrontEndPicture
