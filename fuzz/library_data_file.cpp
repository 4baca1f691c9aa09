// A save's data file as the library's load reads it: the input is the file.
// Whatever its header claims, the load ends, asks for buffers only of sizes
// that add up to the file, and loads only a file whose checksums hold.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Host/memcard/sceMc.hpp"
#include "fuzz/support/CardFolder.hpp"
#include "fuzz/support/FuzzCheck.hpp"
#include "ovurmemcard/source/lib/cmn/MemcardInterface.hpp"
#include "ovurmemcard/source/lib/cmn/OvurmcUtils.hpp"
#include "ovurmemcard/source/lib/ps2/MemcardInterfaceImpl.hpp"

namespace {

using namespace OvurmcIface;
// Names both the save's folder and the data file in it. It joins the product code given to
// GameInfo with the entry name given to Load, so the three must change together.
constexpr const char *kDir = "BASLUS-21065-C01";

std::string &Folder() {
    return TwFuzzCardFolder();
}
int Call(int started) {
    return TwFuzzCardCall(started);
}
void PutFile(const char *name, const uint8_t *data, size_t size) {
    TwFuzzCardPut(kDir, name, data, size);
}

// Gives the same one-letter text for every message id. The literal is UTF-16 behind a char
// pointer, and lives as long as the program.
const char *Text(int) {
    return reinterpret_cast<const char *>(u"T");
}

// The game's side of the library's callbacks. They only record what happened, and the fuzz entry's
// loop reads the flags: done for an operation that ended in whatever way, loaded for a load that
// succeeded, answer for a message waiting for a choice.
struct Game : IGameInterface {
    // Only a message that offers options needs an answer. It is given later from the update loop,
    // so the library is not called back from inside its own callback.
    void ShowMessage(const char16_t *, unsigned n, const char16_t *const *) override { answer = n != 0; }
    void ClearMessage() override {}
    void BootupCheckDone(CardStatus, BootupCheckResults) override { done = true; }
    void SaveCheckDone(TaskResult, CardStatus) override { done = true; }
    void SaveDone(const char *) override { done = true; }
    TaskStatus LoadReady(const char *, unsigned hs, unsigned bs, char *&header, char *&body) override {
        // The two sizes come from the file's header. The sum is made in 64 bits so that large
        // 32-bit claims cannot wrap round to a match; for the first seed it is 28 + 512 + 28 =
        // 568.
        TwFuzzCheckAt(uint64_t(hs) + bs + 28 == fileSize, "library_data_file", __LINE__);
        if (hs + uint64_t(bs) > (1u << 20))
            return TASK_CANCEL;
        headerBuf.assign(hs, 0);
        bodyBuf.assign(bs, 0);
        // The buffers stay owned by this object, and an empty part is passed as null.
        header = hs ? reinterpret_cast<char *>(headerBuf.data()) : nullptr;
        body = bs ? reinterpret_cast<char *>(bodyBuf.data()) : nullptr;
        return TASK_CONTINUE;
    }
    DataStatus CheckLoadedData(const char *) override { return DATA_OK; }
    void LoadDone(const char *) override { loaded = done = true; }
    void DeleteDone(const char *) override { done = true; }
    void ClearEntries() override {}
    void FoundEntry(const EntryInfo *) override {}
    void FindEntriesDone(CardStatus) override { done = true; }
    void Retry(CardStatus) override { done = true; }
    void Failed(TaskResult, CardStatus) override { done = true; }
    void CardChecked(const CardInfo *) override { done = true; }
    void SetAutosaveDone(TaskResult, CardStatus, AutosaveState) override { done = true; }
    void CardRemoved() override {}
    void SetMonitorDone(CardStatus, MonitorState) override {}
    void CardChanged(CardStatus) override {}
    void CardChanged(TaskResult, CardStatus) override {}
    bool done = false, loaded = false, answer = false;
    uint64_t fileSize = 0;
    std::vector<uint8_t> headerBuf, bodyBuf;
};

// Hands out zeroed memory. The reference counts are constant because the one instance is a
// function static that is never released.
struct Heap : Qiv::Allocator::IAllocator {
    void *Alloc(size_t size, const Qiv::Allocator::TagValuePair *) override { return std::calloc(1, size); }
    void Free(void *p, size_t) override { std::free(p); }
    int AddRef() override { return 1; }
    int Release() override { return 1; }
};

Game &TheGame() {
    static Game g;
    return g;
}

// Creates the library once. It is handed pointers to the heap, the system interface and the game,
// so all three are statics that outlast the call.
MemcardInterface *Library() {
    static MemcardInterface *lib = [] {
        static Heap heap;
        static Ovurmc::SystemInterface sys;
        sys.mAllocator = &heap;
        sys.mGetStrCallback = &Text;
        GameInfo info(u"Torqueway", "BASLUS-21065", true, false);
        MemcardInterface *l = MemcardInterface::CreateInstance(&sys, &TheGame(), &info);
        l->SetMessage(MESSAGE_HIDE, ID_ALLMESSAGES);
        return l;
    }();
    return lib;
}

// Builds a well-formed data file: the stored header words, then the user header, then the body.
// The body's fill is one higher, so fill 3 gives a header of 3s and a body of 4s, and swapped
// parts would show.
std::vector<uint8_t> Framed(size_t hs, size_t bs, uint8_t fill) {
    std::vector<uint8_t> h(hs, fill), b(bs, uint8_t(fill + 1));
    FileHeader fh;
    fh.Build(h.data(), uint32_t(hs), b.data(), uint32_t(bs));
    uint8_t words[FileHeader::kSize];
    fh.Store(words);
    std::vector<uint8_t> out(words, words + sizeof(words));
    out.insert(out.end(), h.begin(), h.end());
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

} // namespace

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    // The middle seed has no user header, which takes LoadReady through its null pointer case.
    for (const auto &s : {Framed(28, 512, 3), Framed(0, 100, 9), Framed(64, 1024, 1)})
        add(s.data(), s.size());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    char problem[256];
    // A folder that cannot be used skips the input instead of reporting a failure.
    if (size > (1u << 20) || !Host::Memcard::SetSaveDirectory(Folder().c_str(), problem, sizeof(problem)))
        return 0;
    unlink((Folder() + "/card1").c_str());
    Host::Memcard::Mount();
    Call(sceMcMkdir(0, 0, kDir));
    std::vector<uint8_t> iconSys(964, 0);
    std::memcpy(iconSys.data(), "PS2D", 4);
    // Names the icon file written just below; the zero fill already ends the string.
    std::strcpy(reinterpret_cast<char *>(iconSys.data()) + 260, "view.ico");
    const uint8_t icon[16] = {1};
    PutFile("view.ico", icon, sizeof(icon));
    // The input itself becomes the data file, which has the same name as its folder.
    PutFile(kDir, data, size);
    PutFile("icon.sys", iconSys.data(), iconSys.size());

    MemcardInterface *lib = Library();
    Game &g = TheGame();
    // Assigned in place, because the library holds a pointer to this object. The file size has to
    // be set before Load, as LoadReady checks against it.
    g = Game{};
    g.fileSize = size;
    lib->Load("C01", nullptr, nullptr, nullptr, nullptr, nullptr);
    // The done flag alone is not enough: updates go on until no task is active either, so that the
    // next input starts with an idle library. A load still running after 4000 turns fails the
    // check below.
    for (int i = 0; i < 4000 && !(g.done && !lib->GetImpl()->HasActiveTask()); ++i) {
        lib->Update(1000);
        if (g.answer) {
            g.answer = false;
            lib->MessageDone(CHOICE_OPTION1);
        }
    }
    TwFuzzCheckAt(g.done && !lib->GetImpl()->HasActiveTask(), "library_data_file", __LINE__);
    if (g.loaded) {
        FileHeader h;
        uint8_t words[FileHeader::kSize];
        TwFuzzCheckAt(size >= sizeof(words), "library_data_file", __LINE__);
        // The header is read again from the input rather than taken from the library, so the
        // library's verdict is tested independently. The size check before it keeps a short input
        // from being read past its end.
        std::memcpy(words, data, sizeof(words));
        h.Fetch(words);
        TwFuzzCheckAt(h.IsSound(uint32_t(size)), "library_data_file", __LINE__);
        // The checksum is taken over the buffer the library filled, which shows that the body
        // arrived as signed, not merely that the file was sound.
        TwFuzzCheckAt(OvurmcUtils::Crc32(g.bodyBuf.data(), int(g.bodyBuf.size())) == h.mUserBodySignature,
                      "library_data_file", __LINE__);
    }
    Host::Memcard::Reset();
    return 0;
}
