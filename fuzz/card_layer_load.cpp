// A save's icon.sys as the card layer's load flow reads it: the input is
// the file's bytes (its first byte also picks which icon files are on the
// card). Whatever they hold, the flow ends with one done message, and it
// loads the save only when every icon named is there.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Host/memcard/sceMc.hpp"
#include "fuzz/support/CardFolder.hpp"
#include "fuzz/support/FuzzCheck.hpp"
#include "ovurmemcard/source/lib/ps2/Ps2Interface.hpp"

namespace {

constexpr const char *kDir = "BATW-FUZZ";

std::string &Folder() {
    return TwFuzzCardFolder();
}
int Call(int started) {
    return TwFuzzCardCall(started);
}
void PutFile(const char *name, const uint8_t *data, size_t size) {
    TwFuzzCardPut(kDir, name, data, size);
}

Ovurmc::PS2Interface *Layer() {
    static Ovurmc::PS2Interface *layer = [] {
        Ovurmc::SystemInterface sys;
        return static_cast<Ovurmc::PS2Interface *>(Ovurmc::Interface::CreateInstance(sys));
    }();
    return layer;
}

std::vector<uint8_t> IconSys(const char *view, const char *copy) {
    std::vector<uint8_t> b(964, 0);
    std::memcpy(b.data(), "PS2D", 4);
    std::strcpy(reinterpret_cast<char *>(b.data()) + 260, view);
    std::strcpy(reinterpret_cast<char *>(b.data()) + 324, copy);
    return b;
}

} // namespace

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    for (const auto &b : {IconSys("view.ico", ""), IconSys("view.ico", "copy.ico"), IconSys("", "")}) {
        std::vector<uint8_t> seed = b;
        seed[0] = 3; // both icon files present
        add(seed.data(), seed.size());
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    char problem[256];
    if (!Host::Memcard::SetSaveDirectory(Folder().c_str(), problem, sizeof(problem)))
        return 0;
    unlink((Folder() + "/card1").c_str());
    Host::Memcard::Mount();
    Call(sceMcMkdir(0, 0, kDir));
    const uint8_t flags = size ? data[0] : 0;
    const uint8_t icon[16] = {1};
    if (flags & 1)
        PutFile("view.ico", icon, sizeof(icon));
    if (flags & 2)
        PutFile("copy.ico", icon, sizeof(icon));
    PutFile("icon.sys", data, size);
    const uint8_t body[64] = {2};
    PutFile(kDir, body, sizeof(body));

    Ovurmc::PS2Interface *layer = Layer();
    char dir[16], file[16];
    std::strcpy(dir, kDir);
    std::strcpy(file, kDir);
    Ovurmc::DirectoryInfo d{};
    d.directoryName = dir;
    const Ovurmc::FileInfo info{file, 0, &d};
    layer->SendMessage(Ovurmc::UMSG_SHOW_CARD_CHECKING_MSG, 0);
    layer->TrcLoadFile({0, 0}, info);
    Ovurmc::OpenFileDescriptor *fd = nullptr;
    uint8_t back[64];
    const Ovurmc::Message *done = nullptr;
    for (int step = 0; step < 2000 && !done; ++step) {
        const Ovurmc::Message *m = layer->GetMessage(5000);
        if (!m)
            continue;
        switch (m->mMsg) {
        case Ovurmc::LMSG_TRC_LOADFILE_DONE:
            done = m;
            break;
        case Ovurmc::LMSG_TRC:
            if (m->info.trc.mNumOptions)
                layer->SendMessage(Ovurmc::UMSG_OPTION1, 0);
            break;
        case Ovurmc::LMSG_OPEN_FILE_DONE:
            fd = m->info.openResult.fileHandle;
            break;
        case Ovurmc::LMSG_READ_READY:
            layer->Read(fd, back, sizeof(back));
            break;
        case Ovurmc::LMSG_READ_DONE:
            layer->SendMessage(Ovurmc::UMSG_READ_COMPLETE, 0);
            break;
        case Ovurmc::LMSG_CHECK_DATA_INTEGRITY:
            layer->SendMessage(Ovurmc::UMSG_DATA_OK, 0);
            break;
        default:
            break;
        }
    }
    // The flow must end.
    TwFuzzCheckAt(done && !layer->IsBusy(), "card_layer_load", __LINE__);
    if (done->mTaskResult == Ovurmc::RESULT_SUCCESS) {
        // Loaded: the static icon icon.sys names is on the card.
        char view[65] = {};
        if (size > 260)
            std::memcpy(view, data + 260, std::min<size_t>(64, size - 260));
        const bool present = ((flags & 1) && !std::strcmp(view, "view.ico")) ||
                             ((flags & 2) && !std::strcmp(view, "copy.ico")) ||
                             !std::strcmp(view, "icon.sys") || !std::strcmp(view, kDir);
        // A name with a wildcard matches whatever file the card has.
        TwFuzzCheckAt(present || std::strpbrk(view, "*?"), "card_layer_load", __LINE__);
    }
    return 0;
}
