// The interface registry: binding, calls, instances and their clients,
// global variables, keys and refused images.

#include "Nokra/bMemory.hpp"
#include "ruri/source/library/cmn/ruri.hpp"
#include "tools/lib/RuriImageWriter.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Counts the blocks the registry takes and gives back, which is how the instance test sees when an
// instance is really freed. Memory comes from bMalloc because the registry links its records by
// arena offset.
struct Counting : Qiv::Allocator::ICoreAllocator {
    int allocs = 0, frees = 0;
    void *Alloc(size_t size, const char *, unsigned int) override {
        ++allocs;
        return bMalloc(static_cast<int>(size), 0);
    }
    // Forwards to the shorter overload, so a block is counted once whichever one the registry
    // calls; the last two arguments are dropped.
    void *Alloc(size_t size, const char *n, unsigned int f, unsigned int, unsigned int) override {
        return Alloc(size, n, f);
    }
    void Free(void *p, size_t) override {
        ++frees;
        bFree(p);
    }
};

// What the clients heard.
struct Heard {
    int calls = 0;
    int32_t last = 0;
    // Set by OnDestroy alone, so it stays null until a release has been heard.
    Ruri::Class *instance = nullptr;
};

// Keeps only the first parameter; a call without a block is recorded as 0.
void OnParameters(Ruri::Parameter *p, void *data) {
    auto *h = static_cast<Heard *>(data);
    h->calls += 1;
    h->last = p ? p[0].intVal : 0;
}
// Shares the call counter with OnConstruct when both are given the same Heard: 1 after
// construction, 2 after the release.
void OnDestroy(Ruri::Class *c, void *data) {
    static_cast<Heard *>(data)->instance = c;
    static_cast<Heard *>(data)->calls += 1;
}
// OnConstruct is handed only its Heard, so the destructor client reaches it through this global.
// It must be set before an instance is created.
Ruri::ClassDestructorClient *gDestructor = nullptr;
// Subscribes the destructor client from inside construction, which gives the instance a second
// reference before CreateInstance returns. Function and data are filled in first, so the client is
// complete once it is linked.
void OnConstruct(Ruri::Class *c, Ruri::Parameter *, void *data) {
    static_cast<Heard *>(data)->calls += 1;
    gDestructor->pClientFunc = Ruri::ClientFunctionId(OnDestroy);
    gDestructor->pClientData.set(data);
    c->SubscribeDestructorFast(gDestructor);
}

class RuriRegistry : public ::testing::Test {
protected:
    // Shutdown comes first to clear whatever an earlier test left. The allocator has to be set
    // before Init; afterwards even the same one is refused with ERROR_INITED.
    void SetUp() override {
        Ruri::System::Shutdown();
        ASSERT_EQ(Ruri::System::SetAllocator(&mAlloc), 0);
        ASSERT_EQ(Ruri::System::Init(), 0);
        EXPECT_EQ(Ruri::System::SetAllocator(&mAlloc), Ruri::ERROR_INITED);
    }
    // The registry is shut down before the blocks are freed, because the subscribed images and
    // client records lie in them.
    void TearDown() override {
        Ruri::System::Shutdown();
        for (void *b : mBlocks)
            bFree(b);
    }
    // Makes a zeroed object in the arena, where handles, ids and clients must lie to be linked by
    // offset. The block goes to mBlocks and is released with bFree, without a destructor call, so
    // T should own nothing.
    template <class T> T *New() {
        void *b = bMalloc(sizeof(T), 0);
        std::memset(b, 0, sizeof(T));
        mBlocks.push_back(b);
        return new (b) T();
    }
    // An image copied into the arena.
    uint8_t *Image(const RuriImage::Description &d, int *size = nullptr) {
        const std::vector<uint8_t> bytes = RuriImage::Build(d);
        auto *b = static_cast<uint8_t *>(bMalloc(static_cast<int>(bytes.size()), bMemoryAlignmentFlags(16)));
        std::memcpy(b, bytes.data(), bytes.size());
        mBlocks.push_back(b);
        if (size)
            *size = static_cast<int>(bytes.size());
        return b;
    }
    // The image is used in place, not copied, and stays owned by mBlocks; Unsubscribe does not
    // free it, so a test may write to it or subscribe it again.
    uint8_t *Subscribed(const RuriImage::Description &d) {
        int size = 0;
        uint8_t *image = Image(d, &size);
        EXPECT_EQ(Ruri::System::Subscribe(image, size), 0);
        return image;
    }
    // The name's text is copied into the arena for pString to point at. Text and checksums are
    // separate fields, so a test can spoil one and keep the other.
    Ruri::InterfaceId *Id(const char *system, const char *name) {
        char *text = static_cast<char *>(bMalloc(static_cast<int>(std::strlen(name)) + 1, 0));
        std::strcpy(text, name);
        mBlocks.push_back(text);
        auto *id = New<Ruri::InterfaceId>();
        id->pString.set(text);
        id->systemCrc = Ruri::NameCrc(system);
        id->interfaceCrc = Ruri::NameCrc(name);
        return id;
    }
    Ruri::FunctionClient *Client(Heard *h) {
        auto *c = New<Ruri::FunctionClient>();
        c->pClientFunc = Ruri::ClientFunctionId(OnParameters);
        c->pClientData.set(h);
        return c;
    }
    Counting mAlloc;
    // Every block the fixture hands out, freed together in TearDown.
    std::vector<void *> mBlocks;
};

TEST_F(RuriRegistry, BindsInEitherPassAndGoesStaleWithItsImage) {
    // Beep exists in both images, while Boop exists in Audio alone, so a lookup under an unknown
    // system can only end there.
    Subscribed({"Game", {"Beep"}, {}, {}, {}});
    uint8_t *audio = Subscribed({"Audio", {"Beep", "Boop"}, {"PlayFrontEndSample"}, {}, {}});
    auto *f = New<Ruri::FunctionHandle>();
    EXPECT_EQ(f->Valid(), Ruri::ERROR_UNBOUND);
    EXPECT_EQ(f->Set(Id("Audio", "Boop")), 0);
    EXPECT_EQ(f->Valid(), 0);
    // A system checksum that matches no image: the second pass over all finds it.
    EXPECT_EQ(f->Set(Id("Nobody", "Boop")), 0);
    EXPECT_EQ(f->Set(Id("Audio", "Missing")), Ruri::ERROR_NOTFOUND);
    EXPECT_EQ(f->Set(Id("Audio", "PlayFrontEndSample")), Ruri::ERROR_NOTFOUND) << "a class is no function";
    auto *c = New<Ruri::ClassHandle>();
    EXPECT_EQ(c->Set(Id("Audio", "PlayFrontEndSample")), 0);
    // The wrong checksum with the right name does not bind.
    Ruri::InterfaceId *wrong = Id("Audio", "Beep");
    // System and text are still right, so the refusal can come only from the interface checksum.
    wrong->interfaceCrc = static_cast<int16_t>(wrong->interfaceCrc + 1);
    EXPECT_EQ(f->Set(wrong), Ruri::ERROR_NOTFOUND);
    // Unsubscribed: stale, reset on the spot; back again, it binds.
    ASSERT_EQ(c->Set(Id("Audio", "PlayFrontEndSample")), 0);
    ASSERT_EQ(Ruri::System::Unsubscribe(audio), 0);
    EXPECT_EQ(c->Valid(), Ruri::ERROR_UNBOUND);
    // Valid does more than report: finding the image gone, it clears the handle. The second call
    // below therefore meets an already empty handle and must give the same answer.
    EXPECT_EQ(c->mpPrivate.Offset, 0u);
    EXPECT_EQ(c->Valid(), Ruri::ERROR_UNBOUND);
    Ruri::Class *instance = nullptr;
    EXPECT_EQ(Ruri::Class::CreateInstance(c, nullptr, 0, &instance), Ruri::ERROR_UNBOUND);
    EXPECT_EQ(instance, nullptr);
    // The same bytes at the same address are accepted again. The size was not kept, so it is taken
    // from building the same description once more.
    EXPECT_EQ(
        Ruri::System::Subscribe(
            audio, static_cast<int>(
                       RuriImage::Build({"Audio", {"Beep", "Boop"}, {"PlayFrontEndSample"}, {}, {}}).size())),
        0);
    // A returning image does not revive the handle; it has to be Set again.
    EXPECT_EQ(c->Set(Id("Audio", "PlayFrontEndSample")), 0);
    EXPECT_EQ(c->Valid(), 0);
}

// A handle whose image has gone is not judged by what now lies where its
// descriptor was: memory reused with the old key still reads as unbound.
TEST_F(RuriRegistry, AHandleOfAGoneImageIsUnboundWhateverItsOldPlaceHolds) {
    uint8_t *audio = Subscribed({"Audio", {"Beep"}, {"PlayFrontEndSample"}, {"Volume"}, {}});
    auto *f = New<Ruri::FunctionHandle>();
    auto *c = New<Ruri::ClassHandle>();
    ASSERT_EQ(f->Set(Id("Audio", "Beep")), 0);
    ASSERT_EQ(c->Set(Id("Audio", "PlayFrontEndSample")), 0);
    // Descriptors and keys are noted while the handles are bound, because Valid clears a stale
    // handle and the way to them with it.
    RuriDef::FunctionDesc *fd = f->mpPrivate.get(), *cd = c->mpPrivate.get();
    const int32_t fKey = f->mKey, cKey = c->mKey;
    ASSERT_EQ(Ruri::System::Unsubscribe(audio), 0);
    // The image's bytes, freed and written again by their next user.
    fd->u = fKey;
    cd->u = cKey;
    EXPECT_EQ(f->Valid(), Ruri::ERROR_UNBOUND);
    EXPECT_EQ(c->Valid(), Ruri::ERROR_UNBOUND);
    Ruri::Class *instance = nullptr;
    EXPECT_EQ(Ruri::Class::CreateInstance(c, nullptr, 0, &instance), Ruri::ERROR_UNBOUND);
    EXPECT_EQ(instance, nullptr);
}

TEST_F(RuriRegistry, CallsReachEveryClientNewestFirst) {
    Subscribed({"Audio", {"Beep"}, {}, {}, {}});
    auto *f = New<Ruri::FunctionHandle>();
    ASSERT_EQ(f->Set(Id("Audio", "Beep")), 0);
    Ruri::Parameter p[1];
    p[0].intVal = 42;
    EXPECT_EQ(Ruri::Function::Call(f, p), Ruri::ERROR_NOCLIENTS);
    Heard &a = *New<Heard>(), &b = *New<Heard>();
    ASSERT_EQ(Ruri::Function::Subscribe(f, Client(&a)), 0);
    Ruri::FunctionClient *cb = Client(&b);
    ASSERT_EQ(Ruri::Function::Subscribe(f, cb), 0);
    EXPECT_EQ(Ruri::Function::Call(f, p), 0);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.last, 42);
    // From here only a is subscribed: the next call takes it to 2 and leaves b at 1.
    EXPECT_EQ(Ruri::Function::UnsubscribeFast(f, cb), 0);
    Ruri::Function::Call(f, p);
    EXPECT_EQ(a.calls, 2);
    EXPECT_EQ(b.calls, 1);
    // A client record outside the arena is refused (its links are arena offsets).
    Ruri::FunctionClient outside{};
    EXPECT_EQ(Ruri::Function::SubscribeFast(f, &outside), Ruri::ERROR_NOENTRY);
}

TEST_F(RuriRegistry, GlobalsTellOnlyChanges) {
    Subscribed({"Audio", {}, {}, {"Speed"}, {7}});
    auto *g = New<Ruri::GlobalVariableHandle>();
    ASSERT_EQ(g->SetFast(Id("Audio", "Speed")), 0);
    Heard &h = *New<Heard>();
    ASSERT_EQ(Ruri::GlobalVariable::SubscribeFast(g, Client(&h)), 0);
    EXPECT_EQ(h.calls, 1) << "a new client hears the current value";
    EXPECT_EQ(h.last, 7);
    Ruri::Parameter v;
    v.intVal = 7;
    // The value is already 7, so the count stays at the 1 from subscribing; the 9 below takes it
    // to 2.
    Ruri::GlobalVariable::SetFast(g, &v);
    EXPECT_EQ(h.calls, 1);
    v.intVal = 9;
    Ruri::GlobalVariable::SetFast(g, &v);
    EXPECT_EQ(h.calls, 2);
    EXPECT_EQ(h.last, 9);
}

TEST_F(RuriRegistry, InstancesLiveAsLongAsTheirClients) {
    Subscribed({"Audio", {}, {"PlayCommonSample"}, {}, {}});
    auto *c = New<Ruri::ClassHandle>();
    ASSERT_EQ(c->Set(Id("Audio", "PlayCommonSample")), 0);
    Heard &constructed = *New<Heard>(), &member = *New<Heard>();
    gDestructor = New<Ruri::ClassDestructorClient>();
    auto *ctor = New<Ruri::ClassConstructorClient>();
    ctor->pClientFunc = Ruri::ClientFunctionId(OnConstruct);
    ctor->pClientData.set(&constructed);
    ASSERT_EQ(Ruri::Class::SubscribeConstructorFast(c, ctor), 0);
    Ruri::Class *instance = nullptr;
    // Taken after the subscriptions, so the difference of one is the instance's own block.
    const int allocsBefore = mAlloc.allocs;
    Ruri::Parameter params[1];
    params[0].intVal = 3;
    ASSERT_EQ(Ruri::Class::CreateInstance(c, params, 1, &instance), 0);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(mAlloc.allocs, allocsBefore + 1);
    EXPECT_EQ(constructed.calls, 1) << "constructed once; its destructor client not yet told";
    int count = 0;
    instance->GetRefCount(&count);
    // One reference is the creator's, given up by Release; the other belongs to the destructor
    // client that OnConstruct subscribed.
    EXPECT_EQ(count, 2);
    Ruri::FunctionClient *m = Client(&member);
    ASSERT_EQ(instance->SubscribeMemberData(m), 0);
    EXPECT_EQ(instance->SetMemberData(params, 1), 0);
    EXPECT_EQ(member.last, 3);
    // A block shorter than the one the instance was made from reaches no client:
    // they copy as many values as it was made with.
    Ruri::Parameter none[1];
    // An 8 in last would show that the short block had got through.
    none[0].intVal = 8;
    EXPECT_EQ(instance->SetMemberData(none, 0), Ruri::ERROR_SHORTDATA);
    EXPECT_EQ(member.last, 3);
    // The member client leaves before the release, so that only the destructor client's reference
    // remains after it.
    instance->UnsubscribeMemberData(m);
    const int freesBefore = mAlloc.frees;
    // Release tells the destructor clients at once, although the count only falls from 2 to 1. The
    // instance is still allocated, so GetRefCount below may be called on it.
    EXPECT_EQ(instance->Release(), 0);
    EXPECT_EQ(constructed.calls, 2) << "the destructor client heard the release";
    EXPECT_EQ(constructed.instance, instance);
    instance->GetRefCount(&count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(mAlloc.frees, freesBefore);
    instance->UnsubscribeDestructor(gDestructor);
    EXPECT_EQ(mAlloc.frees, freesBefore + 1) << "freed with its last client";
}

TEST_F(RuriRegistry, KeysRunFromOneToThe15BitLimit) {
    // The next key is one more than this, 32767, the largest that fits. The one after starts again
    // at 1, leaving out 0.
    Ruri::gUniqueKeyId = 32766;
    uint8_t *image = Subscribed({"Audio", {"A", "B", "C"}, {}, {}, {}});
    const auto *desc = reinterpret_cast<RuriDef::SystemDesc *>(image)->pFunctionDesc.get();
    // The key sits in the upper 16 bits of u. A key of 32768 would set the sign bit and make u
    // negative, which the loop below rules out.
    EXPECT_EQ(desc[0].u >> 16, 32767);
    EXPECT_EQ(desc[1].u >> 16, 1);
    EXPECT_EQ(desc[2].u >> 16, 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(desc[i].u, 0);
}

TEST_F(RuriRegistry, DamagedImagesAreRefusedUntouched) {
    const std::vector<uint8_t> good = RuriImage::Build({"Audio", {"Beep"}, {"Klass"}, {"G"}, {}});
    struct Case {
        const char *what;
        // Byte offset in the image where value is written, low byte first, over the given number
        // of bytes; 0 bytes leaves the image as built.
        size_t at;
        uint32_t value;
        int bytes;
        int size;     // 0: the whole image
        bool unended; // the last name loses its end
    };
    // The header takes 40 bytes, so 39 cuts it by one. Three descriptors of 12 bytes follow: the
    // function at 40 with its name offset at 44, the class at 52, and the global at 40 + 24 = 64
    // with its name offset at 72. Name offsets count from the start of the image, so 0 falls in
    // the header and 48 in the tables.
    const Case cases[] = {
        {"a cut header", 0, 0, 0, 39, false},
        {"function count past the end", 10, 200, 2, 0, false},
        {"global count past the end", 14, 90, 2, 0, false},
        {"a name offset past the end", 44, 5000, 4, 0, false},
        {"a name with no end", 44, static_cast<uint32_t>(good.size() - 1), 4, 0, true},
        {"a global's name past the end", 40 + 24 + 8, 0xFFFFFFF0u, 4, 0, false},
        // Names the subscription would overwrite.
        {"a name in the header", 44, 0, 4, 0, false},
        {"a name in the tables", 44, 48, 4, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        if (c.unended)
            bad.back() = 'x';
        // For example 5000, which is 0x1388, puts 88 13 00 00 at offsets 44 to 47.
        for (int i = 0; i < c.bytes; ++i)
            bad[c.at + static_cast<size_t>(i)] = static_cast<uint8_t>(c.value >> (8 * i));
        auto *b = static_cast<uint8_t *>(bMalloc(static_cast<int>(bad.size()), bMemoryAlignmentFlags(16)));
        std::memcpy(b, bad.data(), bad.size());
        mBlocks.push_back(b);
        // The cut header only claims a smaller size; the block itself is whole.
        const int size = c.size ? c.size : static_cast<int>(bad.size());
        char problem[128];
        EXPECT_EQ(Ruri::System::Check(b, size, problem, sizeof(problem)), Ruri::ERROR_BADIMAGE);
        EXPECT_NE(problem[0], 0);
        EXPECT_EQ(Ruri::System::Subscribe(b, size), Ruri::ERROR_BADIMAGE);
        // An accepted image is written to, its descriptors receiving keys, so a refusal has to be
        // decided before the first write.
        EXPECT_EQ(std::memcmp(b, bad.data(), bad.size()), 0);
        // Nothing else is subscribed in this test, so the list of systems must still be empty.
        EXPECT_EQ(Ruri::gSystems.Offset, 0u);
    }
}

} // namespace
