// The generated sound-module wrappers against classes of the registry whose
// clients record what the wrappers do, the modules' C header beside the
// game's structs, and the event-system images of the sample disc.

#include "AudioTestSupport.hpp"

#include "Nokra/bMemory.hpp"
#include "QivXSound/DARUMgr.hpp"
#include "QivXSound/SND_GEN/SoundModuleClasses.hpp"
#include "ruri/source/library/cmn/ruri.hpp"
#include "tools/lib/RuriImageWriter.hpp"
#include "tools/sndgen/SoundModuleTable.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Collects what the registry's clients hear, so that a test can compare it with what a wrapper was
// told to do. OnConstruct runs when an instance is made, stores its start values in first and
// hangs OnRelease and OnCommit on that instance, which then count into the same record. SetUp
// replaces the whole record last, so each Wrappers test starts from zero counts and empty vectors.
struct Heard {
    int made = 0, released = 0, commits = 0;
    std::vector<int32_t> first;
    const void *committed = nullptr;
    std::vector<int32_t> data;
};
Heard gHeard;
// Client records in the arena, one pair for each instance made.
Ruri::ClassDestructorClient *gDestroyed[4] = {};
// The slots are chosen by made % 4, so the fifth instance gets pair 0 again. A test that keeps
// more than four instances alive at once would subscribe a record that is still in use.
Ruri::FunctionClient *gCommitted[4] = {};

void OnRelease(Ruri::Class *, void *) {
    ++gHeard.released;
}
// The pointer is kept for an identity check and the 24 words are copied, because the parameters
// may change after the call. Both this and OnConstruct read 96 bytes, so a class heard here needs
// a parameter block of at least that size, as FX_SKID has.
void OnCommit(Ruri::Parameter *p, void *) {
    ++gHeard.commits;
    gHeard.committed = p;
    gHeard.data.assign(reinterpret_cast<const int32_t *>(p), reinterpret_cast<const int32_t *>(p) + 24);
}
// Each client gets its function before it is subscribed. The records must already exist here, so
// SetUp allocates the four pairs before a test makes its first instance.
void OnConstruct(Ruri::Class *c, Ruri::Parameter *p, void *) {
    const int k = gHeard.made++ % 4;
    gHeard.first.assign(reinterpret_cast<const int32_t *>(p), reinterpret_cast<const int32_t *>(p) + 24);
    gDestroyed[k]->pClientFunc = Ruri::ClientFunctionId(OnRelease);
    c->SubscribeDestructorFast(gDestroyed[k]);
    gCommitted[k]->pClientFunc = Ruri::ClientFunctionId(OnCommit);
    c->SubscribeMemberDataFast(gCommitted[k]);
}

// Gives the event system its memory from the game's heap. The longer Alloc drops its last two
// arguments and ends in the short one, where the size alone decides the block.
struct Blocks : Qiv::Allocator::ICoreAllocator {
    void *Alloc(size_t size, const char *, unsigned int) override {
        return bMalloc(static_cast<int>(size), 0);
    }
    void *Alloc(size_t size, const char *n, unsigned int f, unsigned int, unsigned int) override {
        return Alloc(size, n, f);
    }
    void Free(void *p, size_t) override { bFree(p); }
};

class Wrappers : public ::testing::Test {
protected:
    void SetUp() override {
        // Ends whatever state an earlier test may have left. The allocator is then set before
        // Init, so that Init already works with it.
        Ruri::System::Shutdown();
        ASSERT_EQ(Ruri::System::SetAllocator(&mAlloc), 0);
        ASSERT_EQ(Ruri::System::Init(), 0);
        const std::vector<uint8_t> bytes = RuriImage::Build({"Skids", {}, {"FX_SKID"}, {}, {}});
        // The image is copied out of the vector into a kept, 16-byte aligned block, because the
        // vector dies with SetUp while the subscription lasts until TearDown.
        mImage = static_cast<uint8_t *>(Keep(bytes.size()));
        std::memcpy(mImage, bytes.data(), bytes.size());
        ASSERT_EQ(Ruri::System::Subscribe(mImage, static_cast<int>(bytes.size())), 0);
        // The module side binds a handle of its own and hears every instance.
        auto *handle = new (Keep(sizeof(Ruri::ClassHandle))) Ruri::ClassHandle();
        ASSERT_EQ(handle->Set(Ruri::FX_SKIDId.Get()), 0);
        auto *client = new (Keep(sizeof(Ruri::ClassConstructorClient))) Ruri::ClassConstructorClient();
        client->pClientFunc = Ruri::ClientFunctionId(OnConstruct);
        // The subscription goes through this separate handle, so gFX_SKIDHandle can stay unbound
        // and the wrapper still has to bind it itself.
        ASSERT_EQ(Ruri::Class::SubscribeConstructorFast(handle, client), 0);
        for (int k = 0; k < 4; ++k) {
            gDestroyed[k] = new (Keep(sizeof(Ruri::ClassDestructorClient))) Ruri::ClassDestructorClient();
            gCommitted[k] = new (Keep(sizeof(Ruri::FunctionClient))) Ruri::FunctionClient();
        }
        // The game's handle starts unbound.
        Ruri::gFX_SKIDHandle = Ruri::ClassHandle();
        gHeard = Heard();
    }
    // Shutdown comes first because the image, handle and client records of the running system lie
    // in these blocks. Freeing them earlier would leave it with dangling pointers.
    void TearDown() override {
        Ruri::System::Shutdown();
        for (void *b : mBlocks)
            bFree(b);
    }
    // Returns zeroed, 16-byte aligned memory that the fixture owns until TearDown. Objects placed
    // in it are never destroyed, their blocks are just freed, so use it for types that need no
    // destructor.
    void *Keep(size_t size) {
        void *b = bMalloc(static_cast<int>(size), bMemoryAlignmentFlags(16));
        std::memset(b, 0, size);
        mBlocks.push_back(b);
        return b;
    }
    AudioTest::Rig mRig;
    Blocks mAlloc;
    std::vector<void *> mBlocks;
    uint8_t *mImage = nullptr;
};

// Valid() returns 0 for a bound handle and something else for an unbound one, so the first
// expectation says that the handle is still unbound.
TEST_F(Wrappers, ACreationThatFailsBindsTheHandleOnceAndTheWrapperCommitsAndReleases) {
    EXPECT_NE(Ruri::gFX_SKIDHandle.Valid(), 0);
    Ruri::FX_SKIDStruct start;
    start.vOL_Fwd = 32767;
    start.pitch_Skid = 4096;
    start.aBS = 1;
    auto *skid = new Ruri::FX_SKID(start);
    ASSERT_NE(skid, nullptr);
    ASSERT_NE(skid->mpClass, nullptr) << "the second creation succeeds";
    EXPECT_EQ(Ruri::gFX_SKIDHandle.Valid(), 0) << "bound by the first failure";
    EXPECT_EQ(DaruClassHandle("FX_SKID"), &Ruri::gFX_SKIDHandle) << "the asset manager binds the same handle";
    // One construction is heard although creation was tried twice, so the failed try never reached
    // OnConstruct.
    ASSERT_EQ(gHeard.made, 1);
    // The indexes are word offsets in the parameter block: vOL_Fwd is word 0, pitch_Skid word 13
    // and aBS word 23, the last of the 24 copied.
    EXPECT_EQ(gHeard.first[0], 32767);
    EXPECT_EQ(gHeard.first[13], 4096);
    EXPECT_EQ(gHeard.first[23], 1);
    EXPECT_GE(skid->GetRefCount(), 1);
    // A commit sends the wrapper's own member data, all of it.
    skid->SetSPEED(1234);
    skid->mData.load = -77;
    // The count is taken after SetSPEED, so the check below measures CommitMemberData alone,
    // whether or not the setter commits something itself.
    const int commits = gHeard.commits;
    skid->CommitMemberData();
    ASSERT_EQ(gHeard.commits, commits + 1);
    // The address heard is that of mData itself, so the commit hands over the wrapper's own block
    // and not a temporary copy.
    EXPECT_EQ(gHeard.committed, &skid->mData);
    EXPECT_EQ(std::memcmp(gHeard.data.data(), &skid->mData, sizeof(skid->mData)), 0);
    EXPECT_EQ(gHeard.data[16], 1234);
    EXPECT_EQ(gHeard.data[19], -77);
    // A second wrapper is made at once with the bound handle.
    auto *other = new Ruri::FX_SKID();
    EXPECT_NE(other->mpClass, nullptr);
    EXPECT_EQ(gHeard.made, 2);
    delete other;
    // Deleting releases the instance.
    delete skid;
    EXPECT_EQ(gHeard.released, 2);
}

// The image built in SetUp names just FX_SKID, so binding this class fails and mpClass stays null.
// Commit, reference count and delete must all cope with that.
TEST_F(Wrappers, WithoutTheClassAWrapperHasNoInstanceAndCommitsNothing) {
    auto *tunnel = new Ruri::FX_Wind_Tunnel();
    ASSERT_NE(tunnel, nullptr);
    EXPECT_EQ(tunnel->mpClass, nullptr);
    tunnel->CommitMemberData();
    EXPECT_EQ(tunnel->GetRefCount(), 0);
    delete tunnel;
    // The counters only ever rise, so a sum of 0 means that each of them is 0.
    EXPECT_EQ(gHeard.made + gHeard.commits + gHeard.released, 0);
}

// Returns the output of the command, with "\n(failed)" added when its exit status is not 0. If
// popen itself fails, the result is an empty string.
std::string Shell(const std::string &command) {
    std::string out;
    if (FILE *p = popen((command + " 2>&1").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
            out.append(buf, n);
        if (pclose(p) != 0)
            out += "\n(failed)";
    }
    return out;
}

// Both headers compiled by the host's compilers, each printing the offset
// of every member of every class: the lists are equal.
TEST(SoundModuleHeaders, TheModulesCHeaderAndTheGamesStructsLayTheMembersOutAlike) {
    const char *source = std::getenv("TW_SOURCE_DIR");
    const char *build = std::getenv("TW_BUILD_DIR");
    ASSERT_NE(source, nullptr);
    ASSERT_NE(build, nullptr);
    std::vector<SoundModuleTable::Class> classes;
    std::string error;
    ASSERT_TRUE(SoundModuleTable::Read(
        std::string(source) + "/Indep/SrcSD/QivXSound/SND_GEN/SoundModuleClasses.tbl", classes, error))
        << error;
    // The process id keeps test runs that share a temporary directory apart.
    const std::string dir = ::testing::TempDir() + "sndhdr-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    // The stream is a temporary, so it is flushed and closed at the end of the statement. The
    // compilers started later find complete files.
    std::ofstream(dir + "/SoundModuleClasses.h") << SoundModuleTable::CHeader(classes);
    std::string c =
        "#include <stddef.h>\n#include <stdio.h>\n#include \"SoundModuleClasses.h\"\nint main(void) {\n";
    std::string cpp =
        "#include <cstddef>\n#include <cstdio>\n#include \"QivXSound/SND_GEN/SoundModuleClasses.hpp\"\n"
        "int main() {\n";
    size_t members = 0;
    for (const SoundModuleTable::Class &k : classes)
        for (const std::string &m : k.members) {
            // Writes one printf for each member. For aBS of FX_SKID the program prints
            // "FX_SKID.aBS 92", word 23 times 4 bytes. The C++ line must print exactly the same
            // text, since the two outputs are compared as strings.
            c += "    printf(\"" + k.name + "." + m + " %d\\n\", (int)offsetof(" + k.name + "Struct, " + m +
                 "));\n";
            cpp += "    std::printf(\"" + k.name + "." + m + " %d\\n\", (int)offsetof(Ruri::" + k.name +
                   "Struct, " + m + "));\n";
            ++members;
        }
    c += "    return 0;\n}\n";
    cpp += "    return 0;\n}\n";
    std::ofstream(dir + "/c.c") << c;
    std::ofstream(dir + "/cpp.cpp") << cpp;
    const std::string fromC =
        Shell("cc -std=c99 -Wall -Werror -o '" + dir + "/c' '" + dir + "/c.c' && '" + dir + "/c'");
    std::string includes;
    for (const std::string &d : {std::string(source), std::string(source) + "/Indep/SrcSD",
                                 std::string(source) + "/Indep/Libs", std::string(source) + "/Indep/Src",
                                 std::string(source) + "/packages", std::string(build) + "/generated"})
        includes += " -I'" + d + "'";
    const std::string fromCpp = Shell("c++ -std=c++20 -Wall -Werror" + includes + " -o '" + dir + "/cpp' '" +
                                      dir + "/cpp.cpp' && '" + dir + "/cpp'");
    std::filesystem::remove_all(dir);
    // Equal texts alone would not be enough: if both builds failed, both would be "\n(failed)".
    // That holds a single newline, so counting lines against members exposes it.
    EXPECT_EQ(std::count(fromC.begin(), fromC.end(), '\n'), static_cast<long>(members)) << fromC;
    EXPECT_EQ(fromC, fromCpp);
}

// The sample disc's nine event-system images hold every class of the table
// in the image of its system, and the front end's interface image its
// system's classes: each image subscribes and binds those classes by name.
TEST(SoundModuleHeaders, TheSampleDiscsEventSystemsHoldEveryClassOfTheTable) {
    const char *source = std::getenv("TW_SOURCE_DIR");
    const char *build = std::getenv("TW_BUILD_DIR");
    ASSERT_NE(source, nullptr);
    ASSERT_NE(build, nullptr);
    std::vector<SoundModuleTable::Class> classes;
    std::string error;
    ASSERT_TRUE(SoundModuleTable::Read(
        std::string(source) + "/Indep/SrcSD/QivXSound/SND_GEN/SoundModuleClasses.tbl", classes, error))
        << error;
    AudioTest::Rig rig;
    Blocks alloc;
    std::vector<std::string> paths;
    for (const auto &f : std::filesystem::directory_iterator(std::string(build) + "/SOUND/EVT_SYS"))
        paths.push_back(f.path().string());
    // Counted before the front end's image joins the list, so the nine are the files of EVT_SYS
    // alone. The directory's order is unspecified, which does not matter as the results go into
    // sets.
    EXPECT_EQ(paths.size(), 9u);
    paths.push_back(std::string(build) + "/SOUND/FE/FE_AUDIO.RRI");
    // Each image alone: the classes of the table it binds by name.
    std::set<std::string> bound, boundByFrontEnd;
    for (const std::string &path : paths) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty()) << path;
        // A fresh system for each image keeps classes of the previous one from satisfying a lookup
        // in this one.
        Ruri::System::Shutdown();
        ASSERT_EQ(Ruri::System::SetAllocator(&alloc), 0);
        ASSERT_EQ(Ruri::System::Init(), 0);
        void *image = bMalloc(static_cast<int>(bytes.size()), bMemoryAlignmentFlags(16));
        std::memcpy(image, bytes.data(), bytes.size());
        ASSERT_EQ(Ruri::System::Subscribe(image, static_cast<int>(bytes.size())), 0) << path;
        const bool frontEnd = path.find("FE_AUDIO") != std::string::npos;
        for (const SoundModuleTable::Class &k : classes) {
            Ruri::ClassHandle handle;
            // Set returns 0 when the subscribed image has the class. The result of
            // FindSoundModuleClass is used without a null check, so each class of the table must
            // also be in the generated registry.
            if (handle.Set(Ruri::FindSoundModuleClass(k.name.c_str())->id->Get()) == 0)
                (frontEnd ? boundByFrontEnd : bound).insert(k.name);
        }
        Ruri::System::Shutdown();
        // Freed only after Shutdown, because the subscribed system may still use the image in
        // place.
        bFree(image);
    }
    for (const SoundModuleTable::Class &k : classes)
        EXPECT_TRUE(bound.count(k.name)) << k.name << " is in no event system";
    // This comparison is exact, so an extra class fails as well as a missing one. The loop above
    // merely asks that each class be in at least one of the nine images.
    EXPECT_EQ(boundByFrontEnd, (std::set<std::string>{"PlayCommonSample", "PlayFrontEndSample"}));
}

} // namespace
