// The package reader over packages spelled out byte by byte and made by the
// package writer, with a table of damaged packages.
#include "FEngTestSupport.hpp"

#include "FEng/FEListBox.hpp"
#include "FEng/FEPackageFormat.hpp"
#include "FEng/FEPackageReader.hpp"
#include "FEng/FEString.hpp"
#include "FEng/FETypeLibTable.hpp"
#include "tools/lib/FngWriter.hpp"

#include <algorithm>
#include <functional>

namespace {

using Bytes = std::vector<uint8_t>;

// The low byte goes first on every machine: 0x20000 becomes 00 00 02 00. PutF comes through here
// too, and Put16 keeps the same order, so the spelled packages don't depend on the host's byte
// order.
void Put32(Bytes &b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutF(Bytes &b, float f) {
    // The float's bit pattern is copied, not its value converted: 1.0f is stored as 0x3F800000,
    // where a cast would store the integer 1.
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(b, v);
}
void Put16(Bytes &b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// The size word counts only the payload, so a chunk takes 8 + size bytes and can itself be the
// payload of an outer chunk. Nothing is padded here: a payload must already have the length the
// format wants, which Words and Text see to by giving multiples of four.
Bytes Chunk(uint32_t id, const Bytes &payload) {
    Bytes b;
    Put32(b, id);
    Put32(b, static_cast<uint32_t>(payload.size()));
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}
// A tag is the small form of a chunk: a 4-byte header, then the payload. The size has 16 bits, so
// a payload must stay below 65536 bytes or the stored size no longer matches it.
Bytes Tag(uint16_t id, const Bytes &payload) {
    Bytes b;
    Put16(b, id);
    Put16(b, static_cast<uint16_t>(payload.size()));
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}
Bytes Words(std::initializer_list<uint32_t> w) {
    Bytes b;
    for (uint32_t v : w)
        Put32(b, v);
    return b;
}
// The terminator is kept and the result filled with zeros to a multiple of four. "PIC" is 3 + 1 =
// 4 bytes and needs no filling, "GROUP" is 6 bytes and becomes 8, "C:Two.fng" is 10 and becomes
// 12.
Bytes Text(const char *s) {
    Bytes b(s, s + std::strlen(s) + 1);
    b.resize((b.size() + 3) & ~size_t(3), 0);
    return b;
}
// The left side is taken by value and extended, so a chain of additions lays the pieces out from
// left to right and leaves the named operands as they were.
Bytes operator+(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr uint32_t kGameMsg = 0x00001234;
constexpr uint32_t kPkgMsg = 0x0000ABCD;

// Two objects: a group and an image button in it, with an Init script each,
// the image with three position keys, an event and a response; one image
// resource, a package response and the target list of the image.
Bytes TwoObjectPackage() {
    // The first word is the version. The fifth, 8, is the byte length of "Two.fng" with its
    // terminator, which tells the reader where the file name begins; the damage table raises it to
    // 4000 to push the names out of the chunk.
    Bytes hd =
        Words({0x20000, 0, 1, 2, 8, 0}) + Bytes{'T', 'w', 'o', '.', 'f', 'n', 'g', 0} + Text("C:Two.fng");
    // One pair of type and data size for each entry of the type library. The size given here
    // becomes the length of an object's data block.
    Bytes typs;
    for (const FETypeLibEntry &e : FETypeLibTypes) {
        Put32(typs, e.TypeID);
        Put32(typs, e.DataSize);
    }
    // The requests start with their count, 1. Each request then has six words: here the ID 7, the
    // byte offset 0 of its name within the names chunk, and the type, followed by three zeros.
    Bytes res = Chunk(FEChunk_ResourceNames, Text("tex.tga")) +
                Chunk(FEChunk_ResourceRequests, Words({1, 7, 0, RT_Image, 0, 0, 0}));
    // Group: colour white, Init script with one colour key.
    Bytes groupData = Words({255, 255, 255, 255}) + Bytes(52, 0);
    // The "OP" tag holds the GUID, the name hash, the flags and the resource index. An index of
    // 0xFFFF means no resource, and the group's GUID of 1 is what the image names as its parent.
    Bytes groupTags = Tag(FETagObject_Ot, Words({FE_Group})) + Tag(FETagObject_On, Text("GROUP")) +
                      Tag(FETagObject_Oh, Words({FEHashUpper("GROUP")})) +
                      Tag(FETagObject_OP, Words({1, FEHashUpper("GROUP"), 0, 0xFFFF})) +
                      Tag(FETagObject_SA, groupData);
    // Four single bytes come first: the value type, the size of a value in bytes (16 for a
    // colour), the interpolation and a zero. The track's length follows as a full word.
    Bytes fi = {PT_Color, 16, IT_Linear, 0};
    Put32(fi, 0);
    Bytes to;
    // The offset is 16 bits wide and counts words, not bytes, from the start of the data block.
    // The two zero bytes after it keep the tag payload a multiple of four.
    Put16(to, 0);
    to.resize(4, 0);
    // The script header carries the script's ID, its length, a zero and the number of tracks; the
    // tracks that follow may not outnumber that count. A key is its time and then its value, so
    // this colour key takes 4 + 16 = 20 bytes.
    Bytes groupScript = Tag(FETagScript_Sn, Text("Init")) +
                        Tag(FETagScript_Sh, Words({0x001744B3, 0, 0, 1})) + Tag(FETagScript_FI, fi) +
                        Tag(FETagScript_To, to) + Tag(FETagScript_Kd, Words({0, 255, 255, 255, 255}));
    Bytes group = Chunk(FEChunk_ObjectData, groupTags) + Chunk(FEChunk_Script, groupScript);
    // Image: in the group, a button using resource 0.
    Bytes imageData = Words({255, 128, 64, 255}) + Bytes(68, 0);
    // The image has GUID 2 and is flagged as a button on resource 0. Its "PA" tag names the parent
    // by GUID, so the group has to come earlier in the package. The data block is 16 + 68 = 84
    // bytes, a size the damaged cases below count on.
    Bytes imageTags = Tag(FETagObject_Ot, Words({FE_Image})) + Tag(FETagObject_On, Text("PIC")) +
                      Tag(FETagObject_Oh, Words({FEHashUpper("PIC")})) +
                      Tag(FETagObject_OP, Words({2, FEHashUpper("PIC"), FF_IsButton, 0})) +
                      Tag(FETagObject_PA, Words({1})) + Tag(FETagObject_SA, imageData) +
                      Tag(FETagType_If, Words({3}));
    // The values are vectors of three floats, 12 bytes, and the track is 100 long, as long as its
    // script.
    Bytes fi2 = {PT_Vector3, 12, IT_Linear, 0};
    Put32(fi2, 100);
    Bytes to2;
    Put16(to2, 7); // Position: word 7
    to2.resize(4, 0);
    Bytes kd;
    // The times are 0, 50 and 100, and x is 0, 10 and 20. Only the base key has z = 1; the later
    // ones hold 0 because they are differences, so the position keeps z = 1 throughout.
    for (int k = 0; k < 3; ++k) {
        // The base key, then keys relative to it.
        Put32(kd, static_cast<uint32_t>(k * 50));
        PutF(kd, static_cast<float>(k * 10));
        PutF(kd, 0.0f);
        PutF(kd, k == 0 ? 1.0f : 0.0f);
    }
    Bytes imageScript = Tag(FETagScript_Sn, Text("Init")) +
                        Tag(FETagScript_Sh, Words({0x001744B3, 100, 0, 1})) + Tag(FETagScript_FI, fi2) +
                        Tag(FETagScript_To, to2) + Tag(FETagScript_Kd, kd) +
                        Tag(FETagScript_EV, Words({kGameMsg, FETarget_Game, 100}));
    // The message comes first, then the number of commands, then each command as its ID, parameter
    // and target. The count is read before the commands and limits how many may follow.
    Bytes imageResp = Tag(FETagResponse_Mi, Words({PAD_ACCEPT})) + Tag(FETagResponse_MC, Words({1})) +
                      Tag(FETagResponse_Ri, Words({MR_PostMessageToGame})) +
                      Tag(FETagResponse_Ru, Words({0x55})) + Tag(FETagResponse_Rt, Words({FETarget_Game}));
    Bytes image = Chunk(FEChunk_ObjectData, imageTags) + Chunk(FEChunk_MessageResponses, imageResp) +
                  Chunk(FEChunk_Script, imageScript);
    // The button count stands ahead of the objects, so the reader has the size of the button map
    // before it meets the first button.
    Bytes objs =
        Chunk(FEChunk_ButtonCount, Words({1})) + Chunk(FEChunk_Object, group) + Chunk(FEChunk_Object, image);
    Bytes pkgr = Tag(FETagResponse_Mi, Words({kPkgMsg})) + Tag(FETagResponse_MC, Words({0}));
    // One target list: the message, then the GUIDs of the objects that answer it. GUID 2 is the
    // image, the one object here with a response to PAD_ACCEPT.
    Bytes targ = Tag(FETagTarget_Tc, Words({1})) + Tag(FETagTarget_Mt, Words({PAD_ACCEPT, 2}));
    Bytes root = Chunk(FEChunk_Header, hd) + Chunk(FEChunk_TypeSizes, typs) + Chunk(FEChunk_Resources, res) +
                 Chunk(FEChunk_Objects, objs) + Chunk(FEChunk_PackageResponses, pkgr) +
                 Chunk(FEChunk_MessageTargets, targ);
    return Chunk(FEChunk_Package, root);
}

// The same package in the writer's description language. It gives no GUIDs, button count or target
// list, yet the written bytes must equal the spelled ones, so the writer works these out itself:
// objects are numbered 1, 2 in their order, and the targets come from the responses.
const char *kTwoObjectDescription[] = {
    "package Two.fng",
    "file C:Two.fng",
    "resource 7 Image 0 tex.tga",
    "object Group GROUP",
    "  data Color 255 255 255 255",
    "  script Init",
    "    track Color",
    "      key 0 255 255 255 255",
    "  endscript",
    "endobject",
    "object Image PIC parent GROUP flags button resource 0",
    "  data Color 255 128 64 255",
    "  imageflags 3",
    "  response PAD_ACCEPT",
    "    command PostMessageToGame param 0x55 target game",
    "  endresponse",
    "  script Init length 100",
    "    track Position",
    "      key 0 0 0 1",
    "      key 50 10 0 0",
    "      key 100 20 0 0",
    "    event 0x1234 game 100",
    "  endscript",
    "endobject",
    "packageresponse 0xABCD",
    "endresponse",
};

// The 1 is the number of the first line, used in error messages. EXPECT is used instead of ASSERT
// because ASSERT can only return from a function without a result; on a failure the test goes on
// with whatever was read.
fng::Package Describe(const std::vector<std::string> &lines) {
    fng::Package pkg;
    std::string error;
    EXPECT_TRUE(fng::ReadPackageDescription(lines, 1, pkg, error)) << error;
    return pkg;
}

Bytes Write(const fng::Package &pkg) {
    Bytes out;
    std::string error;
    EXPECT_TRUE(fng::WritePackage(pkg, out, error)) << error;
    return out;
}

// A small package by description lines.
Bytes Build(std::vector<std::string> lines) {
    return Write(Describe(lines));
}

// Finds the first occurrence of a 16-bit tag or 32-bit chunk identifier.
size_t Find(const Bytes &b, const Bytes &needle) {
    auto it = std::search(b.begin(), b.end(), needle.begin(), needle.end());
    return it == b.end() ? std::string::npos : static_cast<size_t>(it - b.begin());
}
// The scan moves byte by byte, so a value that happens to hold the same two bytes would match as
// well. Callers pass `from` to begin behind a landmark: starting at the text "PIC" skips the
// group's tags and reaches the image's.
size_t FindTag(const Bytes &b, uint16_t id, size_t from = 0) {
    for (size_t i = from; i + 4 <= b.size(); ++i)
        if (b[i] == (id & 0xFF) && b[i + 1] == (id >> 8))
            return i;
    return std::string::npos;
}
// The bytes are replaced in place, so the package keeps its length and every other offset stays
// valid. A failed assertion returns from this helper only, not from the test that called it.
void Set32(Bytes &b, size_t at, uint32_t v) {
    ASSERT_LE(at + 4, b.size());
    std::memcpy(b.data() + at, &v, 4);
}

// The fixture offers two ways in: Load goes through the engine and hands over the package, while
// Refusal drives a reader directly to get at its message. Both baselines are compared with the
// counts after a test's packages are gone.
class FEPackageReaderTest : public FEngTest {
protected:
    void SetUp() override {
        FEngTest::SetUp();
        engine = new FEngine();
        engine->pInterface = &host;
        // The writer's type library lives as long as the program.
        fng::TypeDataSize(FE_Image);
        // The baselines are taken last. The engine's own allocations and the writer's type library
        // are then already counted, and a later difference can only come from the packages a test
        // loads.
        poolBefore = FEngPoolAllocations();
        scriptsBefore = FEScript::NodePool.GetNumBlocks();
    }
    void TearDown() override {
        delete engine;
        FEngTest::TearDown();
    }
    // The package returned belongs to the test, which deletes it before TearDown deletes the
    // engine.
    FEPackage *Load(const Bytes &b, bool library = false) {
        return engine->LoadPackage(b.data(), static_cast<uint32_t>(b.size()), library);
    }
    // The reason a package is refused (empty when it loads).
    std::string Refusal(const Bytes &b) {
        // Each call has a reader of its own, so no error text carries over from an earlier
        // package.
        FEPackageReader reader;
        FEPackage *p =
            reader.Load(b.data(), static_cast<uint32_t>(b.size()), &host, engine, true, true, false);
        // A package that loads is deleted at once, so asking for a refusal leaves no allocation
        // behind in either case.
        if (p) {
            delete p;
            return "";
        }
        // The text is copied into the returned string before the reader goes out of scope.
        return reader.GetError();
    }
    TestHost host;
    FEngine *engine = nullptr;
    int poolBefore = 0;
    uint32_t scriptsBefore = 0;
};

TEST_F(FEPackageReaderTest, TwoObjectPackageLoadsToItsObjectsAndTheWriterMakesItsBytes) {
    Bytes spelled = TwoObjectPackage();
    std::vector<std::string> lines(std::begin(kTwoObjectDescription), std::end(kTwoObjectDescription));
    // This comparison ties the writer to bytes spelled by hand. The tests below that get their
    // packages from Build rest on it.
    EXPECT_EQ(Build(lines), spelled);

    FEPackage *p = Load(spelled);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->GetName(), "Two.fng");
    EXPECT_STREQ(p->pFilename, "C:Two.fng");
    EXPECT_EQ(p->GetNameHash(), FEHashUpper("Two.fng"));
    ASSERT_EQ(p->NumRequests, 1u);
    EXPECT_STREQ(p->pRequests[0].pFilename, "tex.tga");
    EXPECT_EQ(p->pRequests[0].Type, static_cast<uint32_t>(RT_Image));
    EXPECT_NE(reinterpret_cast<const unsigned char *>(p->pRequests[0].pFilename), spelled.data() + 0);

    FEObject *group = p->GetFirstObject();
    ASSERT_NE(group, nullptr);
    // The image hangs below the group, so the package's own object list has a single entry.
    EXPECT_EQ(group->GetNext(), nullptr);
    EXPECT_EQ(group->Type, static_cast<uint32_t>(FE_Group));
    EXPECT_STREQ(group->pName, "GROUP");
    EXPECT_EQ(group->DataSize, 68u);
    FEObject *pic = static_cast<FEGroup *>(group)->GetFirstChild();
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->GUID, 2u);
    EXPECT_EQ(static_cast<FEImage *>(pic)->ImageFlags, 3u);
    EXPECT_EQ(p->ButtonMap.Count, 1u);
    EXPECT_EQ(p->ButtonMap.GetButton(0), pic);

    FEScript *init = pic->pCurrentScript;
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init->ID, FEScriptID_Init);
    EXPECT_EQ(init->Length, 100);
    ASSERT_EQ(init->TrackCount, 1u);
    FEKeyTrack &track = init->pTracks[0];
    EXPECT_EQ(track.LongOffset, 7);
    EXPECT_EQ(track.BaseKey.tTime, 0);
    // The three stored keys are split up: the first becomes the base key inside the track, and the
    // other two become a linked list of delta keys at 50 and 100.
    FEKeyNode *d1 = track.GetFirstDeltaKey();
    ASSERT_NE(d1, nullptr);
    FEKeyNode *d2 = d1->GetNext();
    ASSERT_NE(d2, nullptr);
    EXPECT_EQ(d2->GetNext(), nullptr);
    EXPECT_EQ(d1->tTime, 50);
    EXPECT_EQ(d2->tTime, 100);
    EXPECT_EQ(d1->GetVal<FEVector3>().x, 10.0f);
    EXPECT_EQ(d2->GetVal<FEVector3>().x, 20.0f);
    ASSERT_EQ(init->Events.Count, 1);
    EXPECT_EQ(init->Events.pEvent[0].EventID, kGameMsg);
    EXPECT_EQ(init->Events.pEvent[0].tTime, 100u);
    // The initial evaluation put the base key into the data block.
    EXPECT_EQ(Data(pic)->Pos.z, 1.0f);
    EXPECT_EQ(Data(pic)->Col.g, 128);

    FEMessageResponse *r = pic->FindResponse(PAD_ACCEPT);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->Count, 1u);
    EXPECT_EQ(r->pResponseList[0].ResponseID, static_cast<uint32_t>(MR_PostMessageToGame));
    EXPECT_EQ(r->pResponseList[0].ResponseParam, 0x55u);
    EXPECT_EQ(r->pResponseList[0].ResponseTarget, static_cast<uint32_t>(FETarget_Game));
    ASSERT_NE(p->FindResponse(kPkgMsg), nullptr);
    FEMsgTargetList *targets = p->GetMessageTargets(PAD_ACCEPT);
    ASSERT_NE(targets, nullptr);
    ASSERT_EQ(targets->Count, 1u);
    EXPECT_EQ(targets->pTargets[0], pic);
    delete p;
    // Deleting the package has to bring the count back to what it was before the load, names,
    // keys, responses and target lists included.
    EXPECT_EQ(FEngPoolAllocations(), poolBefore);
}

TEST_F(FEPackageReaderTest, VersionTypeSizesAndObjectlessScripts) {
    Bytes b = TwoObjectPackage();
    // The version is at byte 16: 8 bytes of package chunk header, then 8 of header chunk header.
    // 0x1FFFF is one below the accepted 0x20000.
    uint32_t v = 0x1FFFF;
    std::memcpy(b.data() + 16, &v, 4);
    // Refused by the package's own name.
    EXPECT_EQ(Refusal(b).find("Two.fng: \"PkHd\" version 0x1FFFF"), 0u) << Refusal(b);
    // Putting the old version back makes the same bytes load, which shows that this word alone
    // caused the refusal.
    v = 0x20000;
    std::memcpy(b.data() + 16, &v, 4);
    EXPECT_EQ(Refusal(b), "");

    // Without the type sizes the reader has no length for the data block, so the image loads with
    // a DataSize of 0 instead of 84.
    FEPackage *p = Load(Build({"package NoSizes.fng", "notypesizes", "object Image A", "endobject"}));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetFirstObject()->DataSize, 0u);
    delete p;

    // A script chunk in an object without "Ot" adds nothing.
    Bytes scr = Tag(FETagScript_Sn, Text("Init")) + Tag(FETagScript_Sh, Words({0x001744B3, 0, 0, 0}));
    Bytes obj = Chunk(FEChunk_ObjectData, Tag(FETagObject_On, Text("X"))) + Chunk(FEChunk_Script, scr);
    Bytes res = Chunk(FEChunk_ResourceNames, {}) + Chunk(FEChunk_ResourceRequests, Words({0}));
    // The fifth header word is 4 because "N" and its terminator are padded to four bytes.
    Bytes root = Chunk(FEChunk_Header, Words({0x20000, 0, 0, 1, 4, 0}) + Text("N") + Text("N")) +
                 Chunk(FEChunk_Resources, res) + Chunk(FEChunk_Objects, Chunk(FEChunk_Object, obj));
    p = Load(Chunk(FEChunk_Package, root));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetFirstObject(), nullptr);
    delete p;
    // A script node taken for the skipped chunk and not given back would show up here.
    EXPECT_EQ(FEScript::NodePool.GetNumBlocks(), scriptsBefore);
    EXPECT_EQ(FEngPoolAllocations(), poolBefore);
}

TEST_F(FEPackageReaderTest, StringLabelHashDirtiesOnlyWhenItChanges) {
    // 0xFFFFFFFF is the label hash a string has before one is set, so writing it changes nothing
    // and leaves FF_DirtyCode clear. 0x1234 differs and sets the bit.
    for (uint32_t hash : {0xFFFFFFFFu, 0x1234u}) {
        FEPackage *p = Load(Build({"package S.fng", "object String T", "  labelhash " + std::to_string(hash),
                                   "  text Hi", "endobject"}));
        ASSERT_NE(p, nullptr);
        auto *s = static_cast<FEString *>(p->GetFirstObject());
        EXPECT_EQ(s->LabelHash, hash);
        EXPECT_EQ((s->Flags & FF_DirtyCode) != 0, hash != 0xFFFFFFFFu) << hash;
        EXPECT_EQ(s->string.Length(), 2u);
        EXPECT_EQ(s->GetString()[1], 'i');
        delete p;
    }
}

TEST_F(FEPackageReaderTest, LibrariesLoadOnceAndAreCountedPerUser) {
    host.Packages["Lib.fng"] =
        Build({"package Lib.fng", "file C:Lib.fng", "object Image SHARED guid 77", "  data Color 1 2 3 4",
               "  response PAD_BACK", "    command PopPackage", "  endresponse", "endobject"});
    // LOCAL has no colour or response of its own; the "libref" line binds it to the library object
    // with GUID 77.
    auto user = [](const char *name) {
        return Build({std::string("package ") + name, "library Lib.fng", "object Image LOCAL flags library",
                      "endobject", "libref LOCAL Lib.fng 77"});
    };
    // "LibL" without "LibR": the writer's "LibR" renamed.
    Bytes noRefs = Build({"package NoRefs.fng", "library Lib.fng"});
    size_t at = Find(noRefs, Words({FEChunk_LibraryRefs}));
    ASSERT_NE(at, std::string::npos);
    // Only the chunk's identifier is overwritten. Its size still fits, so the reader steps over it
    // as an unknown chunk and then finds the references absent.
    Set32(noRefs, at, 0x11111111);
    EXPECT_NE(Refusal(noRefs).find("no \"LibR\""), std::string::npos);
    EXPECT_EQ(engine->GetFirstLibrary(), nullptr);

    FEPackage *a = Load(user("A.fng"));
    FEPackage *b = Load(user("B.fng"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    FEPackage *lib = engine->GetFirstLibrary();
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(lib->GetNext(), nullptr);
    // For a library, Priority holds the number of packages using it. A and B share one loaded
    // copy, so the list has one entry and the number is 2.
    EXPECT_EQ(lib->Priority, 2);
    EXPECT_TRUE(lib->bIsLibrary);
    FEObject *local = a->GetFirstObject();
    // The object keeps its own GUID while taking the colour (green is 2 in "1 2 3 4") and the
    // response from the library object.
    EXPECT_EQ(local->GUID, 1u);
    EXPECT_EQ(Data(local)->Col.g, 2);
    EXPECT_NE(local->FindResponse(PAD_BACK), nullptr);
    delete a;
    delete b;
}

TEST_F(FEPackageReaderTest, FailedLoadGivesBackTheLibrariesItTook) {
    host.Packages["Lib.fng"] =
        Build({"package Lib.fng", "file C:Lib.fng", "object Image SHARED guid 77", "endobject"});
    // Refers to a library object that does not exist.
    Bytes bad = Build({"package Bad.fng", "library Lib.fng", "object Image LOCAL flags library", "endobject",
                       "libref LOCAL Lib.fng 78"});
    // The library has GUID 77 but 78 is asked for. By then the library is already loaded, so the
    // refusal must release it along with the half-built package.
    EXPECT_NE(Refusal(bad).find("no library object"), std::string::npos);
    EXPECT_EQ(engine->GetFirstLibrary(), nullptr);
    EXPECT_EQ(FEngPoolAllocations(), poolBefore);

    // A library loop (a package needing itself, or A needing B needing A)
    // is refused once, with one message, before any nesting to the limit.
    host.Packages["Loop.fng"] = Build({"package Loop.fng", "file C:Loop.fng", "library Loop.fng"});
    host.Packages["A.fng"] = Build({"package A.fng", "file C:A.fng", "library B.fng"});
    host.Packages["B.fng"] = Build({"package B.fng", "file C:B.fng", "library A.fng"});
    for (const char *name : {"Loop.fng", "A.fng"}) {
        // The refusal is printed to standard output. Capturing it lets the test count line breaks:
        // one means that the nested loads did not each report the same loop again.
        testing::internal::CaptureStdout();
        const std::string refusal = Refusal(host.Packages[name]);
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_NE(refusal.find(std::string(name) + ": "), std::string::npos) << refusal;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find("a library loop"), std::string::npos) << said;
        EXPECT_EQ(engine->GetFirstLibrary(), nullptr) << name;
        // The depth is shared by all readers. If a failed nested load left it raised, later loads
        // would start closer to the nesting limit.
        EXPECT_EQ(FEPackageReader::GetLoadDepth(), 0) << name;
        EXPECT_EQ(FEngPoolAllocations(), poolBefore) << name;
    }
}

TEST_F(FEPackageReaderTest, DamagedPackagesAreRefusedWithTheirReason) {
    const Bytes good = TwoObjectPackage();
    // The undamaged package has to load, or the refusals below would prove nothing about the
    // damage.
    ASSERT_EQ(Refusal(good), "");
    struct Case {
        const char *what;
        std::function<void(Bytes &)> damage;
        const char *message;
    };
    // Offsets count from the start of a chunk or tag. In a chunk the size is at +4 and the payload
    // at +8; in a tag the size is at +2 and the payload at +4. The header's fifth word is thus at
    // 16 + 16, and an "OP" tag's resource index at 4 + 12 = 16. Moving the position track to word
    // 20 starts it at byte 80, and 80 + 12 = 92 passes the 84-byte block.
    const Case cases[] = {
        {"root past the data", [](Bytes &b) { Set32(b, 4, static_cast<uint32_t>(b.size())); },
         "passes the end"},
        {"header not first", [](Bytes &b) { Set32(b, 8, 0x11111111); }, "not \"PkHd\""},
        {"names past the header", [](Bytes &b) { Set32(b, 16 + 16, 4000); }, "names run past"},
        {"chunk past its parent",
         [&](Bytes &b) {
             // The first object chunk is the group. A size of 100000 reaches far beyond the
             // objects chunk around it.
             size_t at = Find(b, Words({FEChunk_Object}));
             Set32(b, at + 4, 100000);
         },
         "passes the end"},
        {"resource count beyond its chunk",
         [&](Bytes &b) { Set32(b, Find(b, Words({FEChunk_ResourceRequests})) + 8, 5); }, "\"RsRq\" count 5"},
        {"resource name outside the names",
         [&](Bytes &b) { Set32(b, Find(b, Words({FEChunk_ResourceRequests})) + 16, 64); },
         "outside \"RsNm\""},
        {"button beyond the count", [&](Bytes &b) { Set32(b, Find(b, Words({FEChunk_ButtonCount})) + 8, 0); },
         "beyond the \"Butn\" count"},
        {"resource index beyond the requests",
         [&](Bytes &b) { Set32(b, FindTag(b, FETagObject_OP, Find(b, Text("PIC"))) + 16, 1); },
         "uses resource 1 of 1"},
        {"parent that is no group",
         [&](Bytes &b) { Set32(b, FindTag(b, FETagObject_PA, Find(b, Text("PIC"))) + 4, 2); }, "no group"},
        {"data beyond the block",
         [&](Bytes &b) {
             size_t at = FindTag(b, FETagObject_SA, Find(b, Text("PIC")));
             b[at + 2] = 88; // 88 bytes for an 84-byte block, taking in the next tag's header
         },
         "\"SA\" of 88 bytes"},
        {"key values too large",
         [&](Bytes &b) { b[FindTag(b, FETagScript_FI, Find(b, Text("PIC"))) + 5] = 20; }, "20-byte values"},
        {"keys outside the data block",
         [&](Bytes &b) { b[FindTag(b, FETagScript_To, Find(b, Text("PIC"))) + 4] = 20; },
         "outside the 84-byte"},
        {"more tracks than the header",
         [&](Bytes &b) { Set32(b, FindTag(b, FETagScript_Sh, Find(b, Text("PIC"))) + 16, 0); },
         "more tracks than"},
        {"command beyond its count",
         [&](Bytes &b) { Set32(b, FindTag(b, FETagResponse_MC, Find(b, Words({PAD_ACCEPT}))) + 4, 0); },
         "more commands than"},
        {"target lists fewer than given",
         [&](Bytes &b) {
             // The list for PAD_ACCEPT still follows, so one list is given where none was
             // announced.
             Set32(b, FindTag(b, FETagTarget_Tc, Find(b, Words({FEChunk_MessageTargets}))) + 4, 0);
         },
         "\"Tc\" counts 0"},
    };
    for (const Case &c : cases) {
        // Each case damages a fresh copy, so the cases don't add up and their order doesn't
        // matter.
        Bytes b = good;
        c.damage(b);
        std::string why = Refusal(b);
        EXPECT_NE(why.find(c.message), std::string::npos) << c.what << ": " << why;
        // A refusal can come after objects, scripts and keys have been made, so both counts are
        // checked for every case.
        EXPECT_EQ(FEngPoolAllocations(), poolBefore) << c.what;
        EXPECT_EQ(FEScript::NodePool.GetNumBlocks(), scriptsBefore) << c.what;
    }
    // Every truncation is refused.
    for (size_t n = 0; n < good.size(); n += 7) {
        // Steps of 7 bytes let the cuts fall at every position within a four-byte word. The first
        // cut leaves no bytes at all.
        Bytes b(good.begin(), good.begin() + static_cast<long>(n));
        EXPECT_NE(Refusal(b), "") << n;
    }
    EXPECT_EQ(FEngPoolAllocations(), poolBefore);
}

TEST_F(FEPackageReaderTest, ListBoxCellsBeyondTheShapeAreRefused) {
    fng::Package pkg = Describe({"package L.fng", "object List LB", "endobject"});
    auto tag = [](uint16_t id, Bytes payload) {
        fng::TypeTag t;
        t.ID = id;
        t.Payload = std::move(payload);
        return t;
    };
    // "Ld" gives the shape, 2 columns by 1 row, and one tag follows for each column, row and cell.
    // The payloads are set directly, so the test can give more of them than the shape has room
    // for.
    pkg.Objects[0].Tags = {tag(FETagType_Ld, Words({2, 1})),       tag(FETagType_Lc, Bytes(8, 0)),
                           tag(FETagType_Lc, Bytes(8, 0)),         tag(FETagType_Lr, Bytes(8, 0)),
                           tag(FETagType_Cc, Words({0xFF00FF00})), tag(FETagType_Cc, Words({0xFF0000FF}))};
    FEPackage *p = Load(Write(pkg));
    ASSERT_NE(p, nullptr);
    auto *lb = static_cast<FEListBox *>(p->GetFirstObject());
    EXPECT_EQ(lb->mulNumColumns, 2u);
    ASSERT_NE(lb->GetPCellData(1, 0), nullptr);
    // Cell colours are taken in the order of their tags, so the second one lands in column 1 of
    // row 0.
    EXPECT_EQ(lb->GetPCellData(1, 0)->ulColor, 0xFF0000FFu);
    delete p;
    // A third colour has no cell, since 2 x 1 = 2.
    pkg.Objects[0].Tags.push_back(tag(FETagType_Cc, Words({0})));
    EXPECT_NE(Refusal(Write(pkg)).find("beyond its 2 cells"), std::string::npos);
    // The extra colour is taken away first, so the extra column is the only thing left to refuse.
    // Columns count from 0, which makes the third one column 2.
    pkg.Objects[0].Tags.pop_back();
    pkg.Objects[0].Tags.push_back(tag(FETagType_Lc, Bytes(8, 0)));
    EXPECT_NE(Refusal(Write(pkg)).find("column 2 is beyond"), std::string::npos);
    EXPECT_EQ(FEngPoolAllocations(), poolBefore);
}

TEST(FngWriterTest, RefusesSplineTracksAndFieldsOutsideTheBlockAndNamesTheLine) {
    fng::Package pkg;
    std::string error;
    EXPECT_FALSE(
        fng::ReadPackageDescription({"package P.fng", "object Image A", "  data Nothing 1"}, 10, pkg, error));
    EXPECT_NE(error.find("line 12"), std::string::npos) << error;
    // The object is never closed with "endobject", which is noticed only when the lines run out.
    EXPECT_FALSE(fng::ReadPackageDescription({"package P.fng", "object Image A"}, 1, pkg, error));
    EXPECT_NE(error.find("ends inside"), std::string::npos);

    ASSERT_TRUE(fng::ReadPackageDescription(
        {"package P.fng", "object Image A", "  script Init", "    track Color", "  endscript", "endobject"},
        1, pkg, error))
        << error;
    Bytes out;
    pkg.Objects[0].Scripts[0].Tracks[0].InterpType = IT_Spline;
    EXPECT_FALSE(fng::WritePackage(pkg, out, error));
    EXPECT_NE(error.find("spline"), std::string::npos);
    // Linear is restored before the offset is changed, otherwise the spline refusal could hide the
    // one under test.
    pkg.Objects[0].Scripts[0].Tracks[0].InterpType = IT_Linear;
    // Word 20 is byte 80, and a 16-byte colour from there ends at 96, past the image's 84 bytes.
    pkg.Objects[0].Scripts[0].Tracks[0].OffsetWords = 20;
    EXPECT_FALSE(fng::WritePackage(pkg, out, error));
    EXPECT_NE(error.find("outside the data block"), std::string::npos);
}

} // namespace
