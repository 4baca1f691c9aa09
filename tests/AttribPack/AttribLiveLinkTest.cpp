/*
 * Exercises live editing of attribute data: short texts are decoded by edit records, which replace
 * values, add, remove or reshape collections and attributes, and can put a value back. The first
 * tests need no database and pin down the character tables, hex helpers and outgoing packet text.
 * The fixture builds a small vault from a text description, loads it before each test and unloads
 * it afterwards, checking that no database is left. Within a test an EditSpecifier names the
 * target, an EditRecord processes texts against it, and a fresh lookup reads back the effect.
 */
#include "AttribSys/AttribLiveLink.hpp"

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribInstance.hpp"
#include "Misc/AttribAsset.hpp"
#include "Nokra/bMemory.hpp"
#include "tools/lib/VaultPackWriter.hpp"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Attrib;

namespace {

// base has its own power (150 over 100) and speeds, while mass and gears are given in default
// alone, so inherited and local values can be told apart. limits has no value in either
// collection, which lets a test add it from nothing. The 24 layout bytes are 4 for mass and 20 for
// gears: three floats and 8 bytes besides.
const char *kVault = R"(
vault db
type float 4
class car layout 24
field mass float layout 0
field gears float array max 3 layout 4
field power float
field speeds float array
field limits float array max 4
collection car default
mass 1000
power 100
gears 1 2
collection car base parent default
power 150
speeds 1 2 3
)";

// Bytes go out in memory order, two digits each, so on a little-endian machine 1.0f (0x3F800000)
// becomes "0000803f". The three-character buffer holds two digits and the NUL.
std::string Hex(const void *p, size_t n) {
    std::string s;
    char text[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(text, sizeof(text), "%02x", static_cast<const uint8_t *>(p)[i]);
        s += text;
    }
    return s;
}

std::string KeyHex(Key k) {
    return Hex(&k, 4);
}

class LiveLinkTest : public ::testing::Test {
protected:
    // The loaded data goes to the block that mData receives, so the pack can be freed before the
    // result is checked; that way a failed load does not keep it either.
    void SetUp() override {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(WriteVaultPack({kVault}, bytes, error)) << error;
        void *pack = bMalloc(static_cast<int>(bytes.size()), bMemoryAlignmentFlags(64));
        std::memcpy(pack, bytes.data(), bytes.size());
        gDatabaseVault = InitializeSingleAttributeVault(pack, static_cast<uint32_t>(bytes.size()), "db",
                                                        &mData, 0, true, "live link test");
        bFree(pack);
        ASSERT_NE(gDatabaseVault, nullptr);
    }
    // The vault has to let go of its collections and data before the registry gives up db.bin and
    // db.vlt, and mData goes after that because loaded values lie in it. Edit records are locals
    // of the test bodies, so they are already destroyed here. The early return covers a load that
    // failed in SetUp.
    void TearDown() override {
        if (!gDatabaseVault)
            return;
        gDatabaseVault->Clean();
        gDatabaseVault->Deinitialize();
        if (Database::sThis)
            Database::sThis->CollectGarbage();
        gDatabaseVault->Release();
        gDatabaseVault = nullptr;
        EXPECT_EQ(RemoveDepFile("db.bin"), 1);
        EXPECT_EQ(RemoveVault("db.vlt"), 1);
        if (Database::sThis)
            Database::sThis->CollectGarbage();
        bFree(mData);
        EXPECT_EQ(Database::sThis, nullptr);
    }

    // A null attribute gives key 0, which makes the specifier name the collection itself instead
    // of one of its attributes.
    static EditSpecifier Spec(const char *collection, const char *attribute, uint32_t index = 0) {
        return EditSpecifier{StringToKey("car"), StringToKey(collection),
                             attribute ? StringToKey(attribute) : 0, index};
    }
    // Looks the collection up anew on each call, so the result shows edits and inheritance as they
    // stand at that moment. The attribute must exist and hold floats.
    static float Read(const char *collection, const char *attribute, uint32_t index = 0) {
        Instance i(FindCollection(StringToKey("car"), StringToKey(collection)), 0);
        return i.Get(StringToKey(attribute)).Get<float>(index);
    }

    void *mData = nullptr;
};

TEST(LiveLinkText, OperationCharactersAndHexDigits) {
    EXPECT_EQ(CharToEditOpCodeLabel('='), kReplaceLoopOp);
    EXPECT_EQ(CharToEditOpCodeLabel(':'), kReplaceDataOp);
    EXPECT_EQ(CharToEditOpCodeLabel('+'), kAddObjectOp);
    EXPECT_EQ(CharToEditOpCodeLabel('-'), kRemoveObjectOp);
    EXPECT_EQ(CharToEditOpCodeLabel('#'), kShapeObjectOp);
    EXPECT_EQ(CharToEditOpCodeLabel('\0'), kTerminatorOp);
    EXPECT_EQ(CharToEditOpCodeLabel('?'), kInvalidOp);
    EXPECT_EQ(TextToHex('7'), 7);
    EXPECT_EQ(TextToHex('b'), 11);
    EXPECT_EQ(TextToHex('F'), 15);
    // A character that is no hex digit also gives 0, so the result alone cannot tell it from '0'.
    EXPECT_EQ(TextToHex('g'), 0);
    EXPECT_EQ(NibbleChar(10), 'a');
    EXPECT_EQ(NibbleChar(3), '3');
    uint8_t out[2] = {9, 9};
    EXPECT_TRUE(ModifyMemory(out, 2, "a1F0"));
    EXPECT_EQ(out[0], 0xA1);
    EXPECT_EQ(out[1], 0xF0);
    // Too few digits: nothing written.
    EXPECT_FALSE(ModifyMemory(out, 2, "12"));
    EXPECT_EQ(out[0], 0xA1);
    // Four digits fill this buffer exactly and leave no room for a NUL, hence the explicit length
    // in the comparison. The returned pointer is the end of the digits, or null when they do not
    // fit.
    char text[4];
    EXPECT_EQ(IntToString(text, text + 4, 1234), text + 4);
    EXPECT_EQ(std::string(text, 4), "1234");
    EXPECT_EQ(IntToString(text, text + 3, 1234), nullptr);
}

std::string gPacket;
// Copies the packet, so a test can compare it after the sender has returned.
void Capture(const char *packet) {
    gPacket = packet;
}

// Keys and data are hex of their bytes in memory order, while the index is plain decimal (907
// stays "907"). The type name is a label: the same four bytes come out unchanged under "float" and
// "int".
TEST(LiveLinkText, TweakPacketLayout) {
    char packet[kTweakPacketSize];
    const float one = 1.0f;
    ASSERT_TRUE(EncodeTweakPacket(packet, sizeof(packet), 0x11223344u, 0xA0B0C0D0u, 0x01020304u, 0, "float",
                                  &one, 4));
    EXPECT_STREQ(packet, "AttribSys.ps2\\44332211\\d0c0b0a0\\04030201\\0\\float:0000803f");
    ASSERT_TRUE(EncodeTweakPacket(packet, sizeof(packet), 1, 2, 3, 907, "int", &one, 4));
    EXPECT_STREQ(packet, "AttribSys.ps2\\01000000\\02000000\\03000000\\907\\int:0000803f");
    // The packet and its NUL must fit.
    std::vector<uint8_t> big(600, 0xAB);
    EXPECT_FALSE(EncodeTweakPacket(packet, sizeof(packet), 1, 2, 3, 0, "blob", big.data(), big.size()));
    EXPECT_TRUE(EncodeTweakPacket(packet, sizeof(packet), 1, 2, 3, 0, "blob", big.data(), 500));
    // The text before the data is 48 characters: 14 for the prefix, 9 for each of three keys, 2
    // for the index and 5 for "blob:". With two digits a byte, 500 bytes need 1048 characters and
    // a NUL, which fit; 600 need 1248 and a NUL, which do not.
    EXPECT_EQ(std::strlen(packet), 48u + 1000u);
}

TEST_F(LiveLinkTest, TweakGoesToTheInstalledSender) {
    Instance base(FindCollection(StringToKey("car"), StringToKey("base")), 0);
    Attribute power = base.Get(StringToKey("power"));
    gPacket.clear();
    TweakAttribute(power, 0, 2.0f);
    EXPECT_TRUE(gPacket.empty());
    gMessageSender = Capture;
    TweakAttribute(power, 0, 1.0f);
    // The sender is global, so it is taken out again before it can see a later test's tweaks.
    gMessageSender = nullptr;
    EXPECT_EQ(gPacket, "AttribSys.ps2\\" + KeyHex(StringToKey("car")) + "\\" + KeyHex(StringToKey("base")) +
                           "\\" + KeyHex(StringToKey("power")) + "\\0\\float:0000803f");
}

TEST_F(LiveLinkTest, EmptyAndUnknownOperations) {
    EditSpecifier spec = Spec("base", "power");
    EditRecord r(&spec);
    // An empty text is refused as an invalid operation, although its '\0' has a label of its own
    // in the operation table.
    EXPECT_EQ(r.Process(""), kDecodeInvalidOperation);
    EXPECT_EQ(r.Process("!00"), kDecodeInvalidOperation);
    EXPECT_EQ(r.Process(nullptr), kDecodeInvalidOperation);
    EXPECT_EQ(r.mOpInfo, kNoOperation);
}

TEST_F(LiveLinkTest, ReplaceAndRevert) {
    EditSpecifier spec = Spec("base", "power");
    EditRecord r(&spec);
    const float v = 2.5f;
    EXPECT_EQ(r.Process(("=" + Hex(&v, 4)).c_str()), kDecodeSuccessful);
    // '=' marks the record as a loop edit and ':' clears the mark; both replace the value.
    EXPECT_EQ(r.mIsLoopEdit, 1);
    EXPECT_EQ(r.mOpInfo, kReplaceData);
    EXPECT_FLOAT_EQ(Read("base", "power"), 2.5f);
    const float w = 7.0f;
    // The brackets hold a name, the size of the extra data and a list of fix-ups. With size 0
    // there is no extra image.
    EXPECT_EQ(r.Process((":[n:0:]" + Hex(&w, 4)).c_str()), kDecodeSuccessful);
    EXPECT_EQ(r.mIsLoopEdit, 0);
    EXPECT_EQ(r.mExtraImage, nullptr);
    EXPECT_FLOAT_EQ(Read("base", "power"), 7.0f);
    // The record holds a replacement, so reverting a different operation leaves the value alone.
    // The matching revert goes back to the loaded 150, not to the 2.5 of the first replacement.
    r.Revert(kAddedAttribute);
    EXPECT_FLOAT_EQ(Read("base", "power"), 7.0f);
    r.Revert(kReplaceData);
    EXPECT_FLOAT_EQ(Read("base", "power"), 150.0f);

    // A layout field and an element of a layout array.
    EditSpecifier mass = Spec("base", "mass");
    EditRecord m(&mass);
    EXPECT_EQ(m.Process((":" + Hex(&w, 4)).c_str()), kDecodeSuccessful);
    EXPECT_FLOAT_EQ(Read("base", "mass"), 7.0f);
    EditSpecifier gear = Spec("default", "gears", 1);
    EditRecord g(&gear);
    EXPECT_EQ(g.Process((":" + Hex(&w, 4)).c_str()), kDecodeSuccessful);
    EXPECT_FLOAT_EQ(Read("default", "gears", 1), 7.0f);
    // gears has room for three elements but holds two, so index 2 is within its capacity and still
    // not found.
    EditSpecifier pastGears = Spec("default", "gears", 2);
    EditRecord p(&pastGears);
    EXPECT_EQ(p.Process((":" + Hex(&w, 4)).c_str()), kDecodeCannotFindObject);
}

TEST_F(LiveLinkTest, ReplaceWithExtraDataAndFixups) {
    EditSpecifier spec = Spec("base", "power");
    EditRecord r(&spec);
    const uint32_t zero = 0;
    const uint8_t extra[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Fix-up offsets count through the value and then the extra data. "0@6" stores at offset 0 the
    // address of offset 6, which is byte 2 of the extra data after the 4-byte value.
    EXPECT_EQ(r.Process((":[blob:8:0@6]" + Hex(&zero, 4) + Hex(extra, 8)).c_str()), kDecodeSuccessful);
    ASSERT_NE(r.mExtraImage, nullptr);
    EXPECT_EQ(r.mExtraSize, 8u);
    EXPECT_EQ(r.mExtraImage[7], 8);
    Instance base(FindCollection(StringToKey("car"), StringToKey("base")), 0);
    uint32_t word;
    std::memcpy(&word, base.Get(StringToKey("power")).GetInternalPointer(0), 4);
    // An address is stored as a 32-bit arena offset, not as a native pointer.
    EXPECT_EQ(word, bArenaOffset(r.mExtraImage + 2));
    // A fix-up in the extra data, one to a symbol (none resolve) and a null one.
    EXPECT_EQ(r.Process((":[blob:8:4@0,8&Sym,0]" + Hex(extra, 4) + Hex(extra, 8)).c_str()),
              kDecodeSuccessful);
    std::memcpy(&word, r.mExtraImage, 4);
    // In the second text, offset 4 is the first extra word and receives the value's address,
    // offset 8 is the next one and receives the unresolved symbol as 0, and the bare 0 clears the
    // value word, which the text had filled with 01020304.
    uint32_t valueWord;
    std::memcpy(&valueWord, base.Get(StringToKey("power")).GetInternalPointer(0), 4);
    EXPECT_EQ(word, bArenaOffset(base.Get(StringToKey("power")).GetInternalPointer(0)));
    EXPECT_EQ(valueWord, 0u);
    std::memcpy(&word, r.mExtraImage + 4, 4);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(ResolveSymbolicNameToPointer("Sym"), nullptr);
    r.Revert(kReplaceData);
    EXPECT_EQ(r.mExtraImage, nullptr);
    EXPECT_FLOAT_EQ(Read("base", "power"), 150.0f);
}

TEST_F(LiveLinkTest, MalformedReplacementsChangeNothing) {
    EditSpecifier spec = Spec("base", "power");
    EditRecord r(&spec);
    const float v = 3.0f;
    const std::string value = Hex(&v, 4);
    struct Case {
        std::string text;
        EDecodeResult result;
    };
    // Errors inside the brackets give the malformed-list result, whether the syntax or the range
    // is wrong. Text whose data does not match the sizes gives the inconsistency result: ":00"
    // carries one byte for a four-byte value.
    const Case cases[] = {
        {":[n:0" + value, kDecodeMalformedFixupList},
        {":[n0:]" + value, kDecodeMalformedFixupList},
        {":[averyveryverylongname:0:]" + value, kDecodeMalformedFixupList},
        {":[n:4:0@" + value, kDecodeMalformedFixupList},
        {":[n:0:2]" + value, kDecodeMalformedFixupList},           // four bytes from offset 2 pass the value
        {":[n:4:0@9]" + value + value, kDecodeMalformedFixupList}, // target past the extra data
        {":[n:4:6]" + value + value, kDecodeMalformedFixupList},   // write past the extra data
        {":[n:99999999999999999:]" + value, kDecodeMalformedFixupList},
        {":00", kDecodeFailedOnInternalInconsistency},
        {":[n:4:]" + value, kDecodeFailedOnInternalInconsistency}, // extra data missing
    };
    // One record takes all the cases, so anything a refused text left behind would show in the
    // cases after it.
    for (const Case &c : cases) {
        EXPECT_EQ(r.Process(c.text.c_str()), c.result) << c.text;
        EXPECT_FLOAT_EQ(Read("base", "power"), 150.0f) << c.text;
    }
    EditSpecifier missing = Spec("nowhere", "power");
    EditRecord m(&missing);
    EXPECT_EQ(m.Process((":" + value).c_str()), kDecodeCannotFindObject);
}

TEST_F(LiveLinkTest, CollectionsComeAndGo) {
    EditSpecifier spec = Spec("extra", nullptr);
    EditRecord r(&spec);
    // For a collection, '+' is followed by the key of the parent, and the new collection reads its
    // values through that parent: 150 from base.
    EXPECT_EQ(r.Process(("+" + KeyHex(StringToKey("base"))).c_str()), kDecodeSuccessful);
    EXPECT_EQ(r.mOpInfo, kAddedCollection);
    ASSERT_NE(FindCollection(StringToKey("car"), StringToKey("extra")), nullptr);
    EXPECT_FLOAT_EQ(Read("extra", "power"), 150.0f);
    EXPECT_EQ(r.Process(("+" + KeyHex(StringToKey("base"))).c_str()), kDecodeObjectAlreadyExists);
    EXPECT_EQ(r.Process("#zz"), kDecodeMalformedObjectName);
    // '#' on a collection changes its parent and keeps the previous parent's key in mOriginalKey.
    // Under default, power reads 100.
    EXPECT_EQ(r.Process(("#" + KeyHex(StringToKey("default"))).c_str()), kDecodeSuccessful);
    EXPECT_EQ(r.mOriginalKey, StringToKey("base"));
    EXPECT_FLOAT_EQ(Read("extra", "power"), 100.0f);
    EXPECT_EQ(r.Process("-"), kDecodeSuccessful);
    EXPECT_EQ(FindCollection(StringToKey("car"), StringToKey("extra")), nullptr);
    EXPECT_EQ(r.Process("-"), kDecodeFailedToRemoveCollection);
    EXPECT_EQ(r.mOpInfo, kAddedCollection);

    // A loaded collection taken out and put back by the same record.
    EditSpecifier baseSpec = Spec("base", nullptr);
    EditRecord b(&baseSpec);
    EXPECT_EQ(b.Process("-"), kDecodeSuccessful);
    EXPECT_EQ(FindCollection(StringToKey("car"), StringToKey("base")), nullptr);
    EXPECT_EQ(b.Process("#00000000"), kDecodeCannotFindObject);
    EXPECT_EQ(b.Process("+00000000"), kDecodeSuccessful);
    EXPECT_NE(FindCollection(StringToKey("car"), StringToKey("base")), nullptr);

    // The text is well formed, but no class "boat" exists to add a collection to.
    EditSpecifier noClass{StringToKey("boat"), StringToKey("x"), 0, 0};
    EditRecord n(&noClass);
    EXPECT_EQ(n.Process("+00000000"), kDecodeCannotFindObject);
}

// A collection one record made and another took out goes with the second
// record: nothing holds it, nor the parent it holds.
TEST_F(LiveLinkTest, ACollectionTakenOutGoesWithItsRecord) {
    const Collection *base = FindCollection(StringToKey("car"), StringToKey("base"));
    ASSERT_NE(base, nullptr);
    // Later checks compare against this count, since the loaded database holds references of its
    // own.
    const uint16_t refs = base->mTable.mRefCount;
    EditSpecifier spec = Spec("extra", nullptr);
    {
        EditRecord add(&spec);
        ASSERT_EQ(add.Process(("+" + KeyHex(StringToKey("base"))).c_str()), kDecodeSuccessful);
    }
    // The record that added "extra" is gone, yet the collection stays and holds one reference on
    // its parent.
    EXPECT_EQ(base->mTable.mRefCount, refs + 1);
    {
        EditRecord remove(&spec);
        ASSERT_EQ(remove.Process("-"), kDecodeSuccessful);
        EXPECT_EQ(FindCollection(StringToKey("car"), StringToKey("extra")), nullptr);
        // The removed collection cannot be found any more, but the second record still keeps it,
        // and with it the reference on base.
        EXPECT_EQ(base->mTable.mRefCount, refs + 1);
    }
    Database::sThis->CollectGarbage();
    EXPECT_EQ(base->mTable.mRefCount, refs);
}

TEST_F(LiveLinkTest, AttributesAndLengths) {
    EditSpecifier limits = Spec("base", "limits");
    EditRecord r(&limits);
    // limits allows four elements. The refused length must not leave an empty attribute behind,
    // which the validity check confirms.
    EXPECT_EQ(r.Process("+5"), kDecodeFailedToSetAttributeLength);
    Instance base(FindCollection(StringToKey("car"), StringToKey("base")), 0);
    EXPECT_FALSE(base.Get(StringToKey("limits")).IsValid());
    EXPECT_EQ(r.Process("+2"), kDecodeSuccessful);
    EXPECT_EQ(base.Get(StringToKey("limits")).GetLength(), 2u);
    EXPECT_EQ(r.Process("+2"), kDecodeObjectAlreadyExists);
    EXPECT_EQ(r.Process("-"), kDecodeSuccessful);
    EXPECT_FALSE(base.Get(StringToKey("limits")).IsValid());
    EXPECT_EQ(r.Process("-"), kDecodeFailedToRemoveAttribute);

    // A loaded array grows into new storage; the old one stays with the data.
    EditSpecifier speeds = Spec("base", "speeds");
    EditRecord s(&speeds);
    // Growing from 3 to 40 keeps the old elements, and the loaded length stays in mOriginalLength.
    EXPECT_EQ(s.Process("#40"), kDecodeSuccessful);
    EXPECT_EQ(base.Get(StringToKey("speeds")).GetLength(), 40u);
    EXPECT_FLOAT_EQ(Read("base", "speeds", 2), 3.0f);
    EXPECT_EQ(s.mOriginalLength, 3u);
    EXPECT_EQ(s.Process("#2"), kDecodeSuccessful);
    EXPECT_EQ(base.Get(StringToKey("speeds")).GetLength(), 2u);
    // speeds declares no maximum, yet 70000 elements are refused.
    EXPECT_EQ(s.Process("#70000"), kDecodeFailedToSetAttributeLength);

    // Layout arrays keep their capacity.
    EditSpecifier gears = Spec("default", "gears");
    EditRecord g(&gears);
    // Three elements fill the layout space exactly; nine would run over it.
    EXPECT_EQ(g.Process("#3"), kDecodeSuccessful);
    EXPECT_EQ(g.Process("#9"), kDecodeFailedToSetAttributeLength);
    EditSpecifier power = Spec("base", "power");
    EditRecord p(&power);
    // power is a single value, so it has no length to set.
    EXPECT_EQ(p.Process("#2"), kDecodeFailedToSetAttributeLength);
}

} // namespace

namespace {

// Random replacement texts: every one is applied or refused, none reaches
// outside the value, its extra data or the text.
TEST_F(LiveLinkTest, RandomReplacementTextsStayInBounds) {
    const char alphabet[] = "[]:,@&0123456789abcdefxyz";
    const char *attributes[] = {"power", "mass", "gears", "speeds"};
    uint32_t x = 99;
    for (int round = 0; round < 400; ++round) {
        // Even rounds edit default's power and gears, odd rounds base's mass and speeds. Round 2,
        // for instance, aims at element 2 of gears, which lies past its two elements.
        EditSpecifier spec = Spec(round % 2 ? "base" : "default", attributes[round % 4], round % 3);
        EditRecord r(&spec);
        for (int k = 0; k < 4; ++k) {
            std::string text = (round & 1) ? ":" : "=";
            // A fixed seed makes each run produce the same texts. The upper bits are used because
            // the low bits of such a generator repeat after short periods.
            x = x * 1103515245u + 12345u;
            const int length = static_cast<int>((x >> 16) % 40);
            for (int i = 0; i < length; ++i) {
                x = x * 1103515245u + 12345u;
                text += alphabet[(x >> 16) % (sizeof(alphabet) - 1)];
            }
            const EDecodeResult result = r.Process(text.c_str());
            // Which result a text gives is left open; the check just bounds it from above.
            EXPECT_LE(static_cast<int>(result), static_cast<int>(kDecodeFailedToSetAttributeLength));
        }
        // Puts back the loaded value if any of the four texts was applied, so edits do not pile up
        // from round to round.
        r.Revert(kReplaceData);
    }
}

} // namespace
