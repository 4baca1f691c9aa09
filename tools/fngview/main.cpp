// Draws one interface package of the sample disc through the game's
// front-end renderer and the host GS and writes the picture as a PNG file.
//
//   fngview <disc> <package> <png> [--size <w>x<h>] [--language <n>]
//                                  [--dialog <message> <button>...]
//
// The package's screen is built as in the game: the on-screen keyboard shows
// its keys, and with --dialog the shared dialog ("FeDialog.fng") lays itself
// out for a request of that message and one to three buttons.
// <disc> is the disc tree the build makes (<build>/disc); the package is
// found in the global bundle, the front end's bundles and the hub's, its fonts'
// textures stream from the language texture pack as in the game.
#include "FEng/FEngine.hpp"
#include "FEng/FEPackage.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Host/cdvd/HostFileIo.hpp"
#include "Host/display/FrameCapture.hpp"
#include "Misc/Disculator.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/QueuedFile.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bPrintf.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/FengInterfaces/cFEngGameInterface.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "tools/lib/FrontEndPicture.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: fngview <disc> <package> <png> [--size <w>x<h>] [--language <n>] "
                         "[--dialog <message> <button>...]\n");
    return 2;
}

const char *const kBundles[] = {"GLOBAL\\GLOBALA.BUN", "FRONTEND\\FRONTB1.BUN", "GLOBAL\\INGAMEHUB.BUN"};

} // namespace

int main(int argc, char **argv) {
    EnableReleasePrintf = 1;
    if (argc < 4)
        return Usage();
    const std::string disc = argv[1], package = argv[2], out = argv[3];
    int width = 512, height = 384, language = -1;
    bool dialog = false;
    std::vector<std::string> request;
    for (int i = 4; i < argc; ++i) {
        const std::string a = argv[i];
        char tail = 0;
        if (a == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d%c", &width, &height, &tail) != 2)
                return Usage();
        } else if (a == "--language" && i + 1 < argc) {
            char *end = nullptr;
            language = static_cast<int>(std::strtol(argv[++i], &end, 10));
            if (!end || *end)
                return Usage();
        } else if (a == "--dialog" && i + 2 < argc) {
            dialog = true;
            for (++i; i < argc && request.size() < 4 && std::string(argv[i]).rfind("--", 0) != 0; ++i)
                request.push_back(argv[i]);
            --i;
            if (request.size() < 2)
                return Usage();
        } else {
            return Usage();
        }
    }
    if (!std::filesystem::is_directory(disc)) {
        std::fprintf(stderr, "fngview: %s is not a disc tree\n", disc.c_str());
        return 1;
    }
    FrontEndPicture::Start();
    Host::HostFiles::SetRoot(disc.c_str());
    FILESYSOPTS o = gFileSysOpts;
    o.DiscType = 0;
    o.MaxOpenFiles = 32;
    FILE_setopts(&o);
    if (FILE_init(nullptr, 0) != 1) {
        std::fprintf(stderr, "fngview: the file system does not start on %s\n", disc.c_str());
        return 1;
    }
    // The disc's files are in its archive.
    if (bInitDisculatorDriver("JYX\\ZDIR.BIN", "JYX\\") != 1) {
        std::fprintf(stderr, "fngview: %s has no readable archive JYX\\ZDIR.BIN\n", disc.c_str());
        return 1;
    }
    InitQueuedFiles();
    InitResourceLoader();
    QueuedFileMinPriority = 0;
    for (const char *bundle : kBundles)
        if (bFileExists(bundle))
            LoadResourceFile(bundle, RESOURCE_FILE_NONE, 0, nullptr, nullptr, 0, 0);
    WaitForResourceLoadingComplete();
    // The language's texts and the global and front-end fonts, as the front
    // end has them.
    TheGameFlowManager.SetState(GAMEFLOW_STATE_NONE);
    Localize::InitLocalization();
    if (language >= 0)
        Localize::SetCurrentLanguage(static_cast<Localize::eLanguages>(language));
    Localize::LoadLanguageResources(true, true, false, true);
    WaitForResourceLoadingComplete();

    cFEngGameInterface host;
    FEngine engine;
    engine.pInterface = &host;
    host.pEngine = &engine;
    // The screens find their objects through the game's engine bridge.
    cFEng feng;
    feng.mpEngine = &engine;
    if (!engine.PushPackage(package.c_str(), 0, 0, false)) {
        std::fprintf(stderr, "fngview: no package %s on the disc\n", package.c_str());
        return 1;
    }
    if (dialog) {
        const char *b[3] = {};
        for (size_t k = 1; k < request.size(); ++k)
            b[k - 1] = request[k].c_str();
        // The dialog is up: the request lays it out in place.
        FEDialogScreen::ShowDialog(request[0].c_str(), b[0], b[1], b[2], false);
    }
    ModelPicture::Picture picture;
    std::string error;
    if (!FrontEndPicture::Draw(engine, width, height, &picture, &error)) {
        std::fprintf(stderr, "fngview: %s\n", error.c_str());
        return 1;
    }
    Host::Display::Picture png;
    png.Width = static_cast<uint32_t>(picture.Width);
    png.Height = static_cast<uint32_t>(picture.Height);
    png.Pixels = picture.Rgba;
    if (!Host::Display::WritePng(out.c_str(), png)) {
        std::fprintf(stderr, "fngview: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("fngview: %s drawn into %s (%d x %d)\n", package.c_str(), out.c_str(), width, height);
    return 0;
}
