/*
 * A test steps the layer one GetMessage call at a time; each message is copied into a list of
 * records and then answered from tables the test has filled, so a whole save or load runs on one
 * thread in a repeatable order. The text, allocator, mutex and thread objects handed over at
 * creation are simple ones, most of which count how they are used. Each test gets a temporary
 * folder, mounted before the layer is created and removed after its last release. Two free helpers
 * go round the layer to the host's card functions, so results can be checked on the card itself.
 */
#pragma once
// A card layer over the host's cards in a folder of its own, and a test
// acting as the layer's user: it answers questions by a script, writes and
// reads the data when asked, and keeps every message it saw.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Host/display/Display.hpp"
#include "Host/memcard/sceMc.hpp"
#include "ovurmemcard/source/lib/ps2/Ps2Interface.hpp"

namespace CardLayerTest {

using namespace Ovurmc;

// Texts "T<id>" with their arguments after it: "T14 Title|1".
inline const char *Text(int id) {
    // The text must outlive the call. The map is static and its nodes do not move when other ids
    // are added, so a pointer handed out earlier stays valid. The strings are UTF-16 behind a
    // const char pointer, hence the casts.
    static std::map<int, std::u16string> texts;
    if (id == 36)
        return reinterpret_cast<const char *>(u"None");
    if (id == 35)
        return reinterpret_cast<const char *>(u"Memory card (8MB) in slot %1");
    if (id == 99)
        return reinterpret_cast<const char *>(
            u"A card name far too long for its buffer, slot %1, and then some more");
    auto &t = texts[id];
    if (t.empty()) {
        const std::string s = "T" + std::to_string(id) + " %1|%2";
        t.assign(s.begin(), s.end());
    }
    return reinterpret_cast<const char *>(t.c_str());
}

// A null pointer gives an empty string. Each unit is cut to its low byte, which is exact for the
// ASCII texts used here.
inline std::string Narrow(const char16_t *s) {
    std::string o;
    for (; s && *s; ++s)
        o += static_cast<char>(*s);
    return o;
}

// live is the number of blocks out now, so comparing it before and after a task shows whether
// everything went back. aligned_alloc wants a multiple of the alignment: 100 bytes become (100 +
// 63) / 64 * 64 = 128.
struct CountingAllocator : Qiv::Allocator::IAllocator {
    void *Alloc(size_t size, const Qiv::Allocator::TagValuePair *) override {
        ++live;
        return std::aligned_alloc(64, (size + 63) / 64 * 64);
    }
    void Free(void *p, size_t) override {
        if (p) {
            --live;
            std::free(p);
        }
    }
    int AddRef() override { return ++refs; }
    int Release() override { return --refs; }
    int live = 0, refs = 1;
};

// Blocks nobody and counts depth, so zero after a run means locks and unlocks balance. Objects
// from CreateInstance live on the heap and delete themselves at zero, but the fixture's own is a
// plain member, and its first reference must not be released.
struct TestMutex : IMutex {
    IMutex *CreateInstance() override { return new TestMutex; }
    int AddRef() override { return ++refs; }
    int Release() override {
        if (--refs == 0) {
            delete this;
            return 0;
        }
        return refs;
    }
    void Lock() override { ++depth; }
    void Unlock() override { --depth; }
    int refs = 1, depth = 0;
};

// No second thread can come from this: there is no instance to create and Begin refuses. Sleep
// returns at once, so waiting costs no real time.
struct TestThread : IThread {
    IThread *CreateInstance() override { return nullptr; }
    int AddRef() override { return ++refs; }
    int Release() override { return --refs; }
    void SetStackSize(unsigned) override {}
    bool Begin(int (*)(void *)) override { return false; }
    int WaitForEnd(int) override { return 0; }
    void Sleep(int) override { ++sleeps; }
    void SetPriority(int) override {}
    int refs = 1, sleeps = 0;
};

// One message as the user saw it.
struct Seen {
    LibMessage kind;
    uint32_t text; // the required message's id
    // Option ids packed a byte each, the first option lowest: id 4 followed by id 3 reads 0x304.
    unsigned options;
    TaskResult result;
    CardStatus status;
    std::string words; // the text, or a file name
    int size;
};

// A save in memory: the directory, its icons and the data file.
struct SaveFixture {
    explicit SaveFixture(const char *dir, const char *file, size_t dataBytes, uint8_t fill) {
        std::snprintf(dirName, sizeof(dirName), "%s", dir);
        std::snprintf(fileName, sizeof(fileName), "%s", file);
        iconSys.assign(964, 0);
        std::memcpy(iconSys.data(), "PS2D", 4);
        // The icon.sys format keeps the list icon's file name at offset 260; nine bytes take the
        // terminator along. It is the same name as staticIconFilename below.
        std::memcpy(iconSys.data() + 260, "view.ico", 9);
        icon.assign(100, 0x11);
        data.assign(dataBytes, fill);
        d = DirectoryInfo{};
        d.directoryName = dirName;
        d.iconSysData = reinterpret_cast<char *>(iconSys.data());
        d.iconSysDataSize = static_cast<int>(iconSys.size());
        d.staticIconData = reinterpret_cast<char *>(icon.data());
        d.staticIconDataSize = static_cast<int>(icon.size());
        d.staticIconFilename = "view.ico";
        info.fileName = fileName;
        info.fileByteSize = static_cast<int>(data.size());
        info.directoryInfo = &d;
    }
    // info and d hold pointers into this object's own buffers, and a copy would still point at the
    // original's.
    SaveFixture(const SaveFixture &) = delete;
    char dirName[40];
    char fileName[40];
    std::vector<uint8_t> iconSys, icon, data;
    DirectoryInfo d;
    FileInfo info;
};

class CardLayer : public ::testing::Test {
protected:
    // A failed ASSERT in here skips the test body but not TearDown, which is why TearDown tests
    // layer for null.
    void SetUp() override {
        // The layer's steps as a console with a screen paces them, one a frame.
        wasHeadless = Host::Display::IsHeadless();
        Host::Display::SetHeadless(false);
        char name[] = "/tmp/tw-cardlayer-XXXXXX";
        const char *d = mkdtemp(name);
        ASSERT_NE(d, nullptr);
        dir = d;
        char problem[256];
        ASSERT_TRUE(Host::Memcard::SetSaveDirectory(dir.c_str(), problem, sizeof(problem))) << problem;
        Host::Memcard::Mount();
        oldCallback = Locale::GetLocaleGetStrCallback();
        // The layer gets the addresses of fixture members, so it has to be gone before they are
        // destroyed; TearDown sees to that.
        SystemInterface sys;
        sys.mAllocator = &alloc;
        sys.mMutex = &mutex;
        sys.mThread = &thread;
        sys.mGetStrCallback = &Text;
        layer = static_cast<PS2Interface *>(Interface::CreateInstance(sys));
        ASSERT_NE(layer, nullptr);
        liveAtStart = alloc.live;
    }
    void TearDown() override {
        // A test may hold extra references, so release until the global pointer is cleared.
        if (layer)
            while (gInterface)
                gInterface->Release();
        Locale::SetLocaleGetStrCallback(oldCallback);
        Host::Memcard::Reset();
        // rmdir takes only an empty directory, so the files go first.
        for (const char *f : {"card1", "card1.tmp", "card2", "card2.tmp"})
            std::remove((dir + "/" + f).c_str());
        rmdir(dir.c_str());
        Host::Display::SetHeadless(wasHeadless);
    }

    // Steps the layer until a message of kind done (true) or the bound.
    bool Run(LibMessage done, int steps = 400) {
        // One pass is one update: start a delayed transfer that is due, fetch a message, record
        // it, answer it. The awaited kind ends the run only once the layer is idle; until then
        // such a message is answered like any other. The final message is recorded but not
        // answered.
        for (int i = 0; i < steps; ++i) {
            // The delay is counted down after the comparison, so a delay of 2 lets two passes go
            // by and starts the transfer on the third.
            if (pendingTransfer && transferDelay-- <= 0) {
                pendingTransfer();
                pendingTransfer = nullptr;
            }
            const Message *m = layer->GetMessage(elapsed);
            if (!m)
                continue;
            Record(*m);
            if (m->mMsg == done && !layer->IsBusy())
                return true;
            Answer(*m);
        }
        return false;
    }

    void Record(const Message &m) {
        Seen s{m.mMsg, 0, 0, m.mTaskResult, m.mCardStatus, "", 0};
        if (m.mMsg == LMSG_TRC) {
            s.text = m.info.trc.mMsgId;
            s.words = Narrow(m.info.trc.mMsg);
            for (uint32_t i = 0; i < m.info.trc.mNumOptions; ++i)
                s.options |= m.info.trc.mOptions[i].mMsgId << (8 * i);
        } else if (m.mMsg == LMSG_FILE_INFO) {
            s.words = m.info.fileInfo.fileName ? m.info.fileInfo.fileName : "";
            s.size = m.info.fileInfo.fileSize;
        }
        // Kept from the latest open, for the transfers Answer starts later.
        if (m.mMsg == LMSG_OPEN_FILE_DONE)
            fd = m.info.openResult.fileHandle;
        seen.push_back(s);
        last = s;
    }

    // The upper layer's side of the exchange.
    void Answer(const Message &m) {
        switch (m.mMsg) {
        case LMSG_TRC:
            if (m.info.trc.mNumOptions) {
                // Unscripted questions get the first option.
                auto it = replies.find(m.info.trc.mMsgId);
                // The hook changes the card while the question stands, before the layer hears the
                // answer. It runs each time the question comes up until the test removes it.
                if (beforeReply.count(m.info.trc.mMsgId))
                    beforeReply[m.info.trc.mMsgId]();
                layer->SendMessage(it != replies.end() ? it->second : UMSG_OPTION1, 0);
            }
            break;
        case LMSG_WRITE_READY:
            Transfer([this] { layer->Write(fd, writeData->data(), static_cast<int>(writeData->size())); });
            break;
        case LMSG_WRITE_DONE:
            // A failed write gets no reply; the flow is left to act on the failure itself.
            if (m.mTaskResult == RESULT_SUCCESS)
                layer->SendMessage(UMSG_WRITE_COMPLETE, 0);
            break;
        case LMSG_READ_READY:
            // Zeroed so that bytes of an earlier read cannot pass for new ones. The buffer is a
            // member because the read may start in a later step.
            readData.assign(readSize, 0);
            Transfer([this] { layer->Read(fd, readData.data(), static_cast<int>(readData.size())); });
            break;
        case LMSG_READ_DONE:
            bytesRead = m.info.readResult.bytesRead;
            layer->SendMessage(UMSG_READ_COMPLETE, 0);
            break;
        case LMSG_CHECK_DATA_INTEGRITY:
            layer->SendMessage(dataVerdict, 0);
            break;
        case LMSG_IS_IT_YOUR_DIRECTORY:
            layer->SendMessage(UMSG_YES, 0);
            break;
        default:
            break;
        }
    }

    // The user's data transfer, at once or a few steps later.
    void Transfer(std::function<void()> start) {
        if (stepsBeforeTransfer == 0)
            return start();
        pendingTransfer = std::move(start);
        transferDelay = stepsBeforeTransfer;
    }

    bool Saw(uint32_t text) const {
        for (const Seen &s : seen)
            if (s.kind == LMSG_TRC && s.text == text)
                return true;
        return false;
    }
    // Gives the first match as a pointer into seen, so use it before more is recorded or the list
    // is cleared.
    const Seen *Find(uint32_t text) const {
        for (const Seen &s : seen)
            if (s.kind == LMSG_TRC && s.text == text)
                return &s;
        return nullptr;
    }

    // True means the flow came to its end, as a cancelled or failed save does too; the outcome is
    // in last. f must live until then, since writeData points into it.
    bool Save(SaveFixture &f) {
        seen.clear();
        writeData = &f.data;
        layer->TrcSaveFile({0, 0}, f.info, SAVETASK_SAVE, 0, 0);
        return Run(LMSG_TRC_SAVEFILE_DONE);
    }
    bool Load(SaveFixture &f) {
        seen.clear();
        readSize = f.data.size();
        layer->TrcLoadFile({0, 0}, f.info);
        return Run(LMSG_TRC_LOADFILE_DONE);
    }

    std::string dir;
    bool wasHeadless = true;
    LocaleCallback oldCallback = nullptr;
    CountingAllocator alloc;
    TestMutex mutex;
    TestThread thread;
    PS2Interface *layer = nullptr;
    int liveAtStart = 0;
    int stepsBeforeTransfer = 0;
    int transferDelay = 0;
    std::function<void()> pendingTransfer;
    int elapsed = 4000; // past every notice's least time in one step
    std::map<uint32_t, UserMessage> replies{{26, UMSG_OPTION1}, {18, UMSG_OPTION1}, {34, UMSG_OPTION1}};
    std::map<uint32_t, std::function<void()>> beforeReply;
    std::vector<Seen> seen;
    Seen last{};
    OpenFileDescriptor *fd = nullptr;
    const std::vector<uint8_t> *writeData = nullptr;
    std::vector<uint8_t> readData;
    size_t readSize = 0;
    int bytesRead = 0;
    UserMessage dataVerdict = UMSG_DATA_OK;
};

// A directory of the card straight through the host: names and sizes.
inline std::map<std::string, uint32_t> HostListing(const char *pattern) {
    std::map<std::string, uint32_t> out;
    // At most 32 entries come back, "." and ".." among them when a directory's content is listed.
    // A call that is refused or fails gives an empty map, the same as no match.
    static sceMcTblGetDir table[32];
    int cmd = 0, result = 0;
    sceMcSync(1, &cmd, &result); // a call the layer left unreported
    if (sceMcGetDir(0, 0, pattern, 0, 32, table) != 0 || sceMcSync(1, &cmd, &result) != 1)
        return out;
    for (int i = 0; i < result; ++i)
        out[reinterpret_cast<const char *>(table[i].EntryName)] = table[i].FileSizeByte;
    return out;
}

// The argument is what the starting call returned, so the call is already under way here. -999
// means it did not start or was not complete at the single poll; otherwise the card's own result
// comes back, negative ones included.
inline int HostCall(int started) {
    int cmd = 0, result = 0;
    if (started != 0 || sceMcSync(1, &cmd, &result) != 1)
        return -999;
    return result;
}

} // namespace CardLayerTest
