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
    if (!FEPackageManager::mInstance)
        FEPackageManager::Init();
    if (!cFEngRender::mInstance)
        new cFEngRender();
}

bool Draw(FEngine &engine, int width, int height, ModelPicture::Picture *picture, std::string *error) {
    return ModelPicture::DrawFrontEnd([&] { engine.Render(); }, width, height, picture, error);
}

} // namespace FrontEndPicture
