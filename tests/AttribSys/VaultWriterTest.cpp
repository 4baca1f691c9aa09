// The vault and vault-pack writers: fields known by key alone, blobs,
// small records stored by value, packs in name order and lines shared by
// every vault of a description file.

#include "AttribSys/AttribInstance.hpp"
#include "Generated/AttribSys/AttribTypes.hpp"
#include "Misc/AttribAsset.hpp"
#include "VaultFixture.hpp"
#include "tools/lib/VaultPackWriter.hpp"

#include <gtest/gtest.h>

namespace {

using Attrib::StringToKey;

// The bool field and the collection are given by raw key, the others by name. In "codes - 01" the
// array has two elements, an empty blob and a blob of one byte; "targets other 0x00000042" mixes a
// name, which is hashed, with a key taken as it stands.
const char *kKeyed = R"(
vault keyed
type bool 1
type int 4
type Attrib::Blob 8 blob
type Key 4 hash
class thing
field 0x1BB16F14 bool
field code Attrib::Blob
field codes Attrib::Blob array
field target Key
field targets Key array
collection thing 0xE04CBEBB
0x1BB16F14 1
code 0a0b0c0d0e
codes - 01
target 0x12345678
targets other 0x00000042
)";

TEST(VaultWriter, FieldsByKeyBlobsAndKeysLoad) {
    CountingGC gc;
    LoadedVault lv = Load(kKeyed, gc);
    ASSERT_TRUE(lv.mOk);
    // The collection is looked up by the same number that stands in the text, so a key written in
    // hex must not be hashed again.
    const Attrib::Instance thing(Attrib::FindCollection(StringToKey("thing"), 0xE04CBEBBu), 0);
    ASSERT_NE(thing.GetConstCollection(), nullptr);
    EXPECT_TRUE(thing.Get(0x1BB16F14u).Get<bool>(0));
    const Attrib::Attribute code = thing.Get(StringToKey("code"));
    ASSERT_TRUE(code.IsValid());
    const uint8_t *blob = static_cast<const uint8_t *>(code.GetInternalPointer(0));
    ASSERT_NE(blob, nullptr);
    // A blob record is eight bytes: the length first, then a 32-bit pointer to the bytes. Both are
    // copied out with memcpy, and bPtr32 turns the second into a native pointer. The text
    // 0a0b0c0d0e has ten digits, hence five bytes, the last at index 4.
    uint32_t size = 0, data = 0;
    std::memcpy(&size, blob, 4);
    std::memcpy(&data, blob + 4, 4);
    EXPECT_EQ(size, 5u);
    bPtr32<const uint8_t> bytes{data};
    ASSERT_NE(bytes.get(), nullptr);
    EXPECT_EQ(bytes.get()[0], 0x0A);
    EXPECT_EQ(bytes.get()[4], 0x0E);
    // The address itself is checked, so this needs both the writer to align the blob within the
    // image and ArenaCopy to align the image.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes.get()) % 16, 0u);
    const Attrib::Attribute codes = thing.Get(StringToKey("codes"));
    ASSERT_EQ(codes.GetLength(), 2u);
    std::memcpy(&size, codes.GetInternalPointer(0), 4);
    EXPECT_EQ(size, 0u) << "\"-\" is an empty blob";
    // A one-field record of four bytes is kept by value; names and keys both give keys.
    EXPECT_EQ(thing.Get(StringToKey("target")).Get<uint32_t>(0), 0x12345678u);
    const Attrib::Attribute targets = thing.Get(StringToKey("targets"));
    ASSERT_EQ(targets.GetLength(), 2u);
    EXPECT_EQ(targets.Get<uint32_t>(0), StringToKey("other"));
    EXPECT_EQ(targets.Get<uint32_t>(1), 0x42u);
    Unload(lv);
}

// A record holding a list of references (a car's slot entry): the list is
// placed in the vault's data, loads with clear cached pointers and resolves;
// a list whose cached pointer is set is refused.
TEST(VaultWriter, ReferenceListsLoadAndBadOnesAreRefused) {
    // A slot entry is written as a count, that many class and collection pairs, then the slot
    // name. "2 part a part b BODY" is one entry with two references. The array line "0 HOOD 1 part
    // b SPOILER" holds two entries: an empty list named HOOD and a list of one named SPOILER, so
    // the reader must use each count to find where the next entry begins.
    const std::string text =
        "vault v\ntype char* 4\ntype Attrib::RefSpec 12\ntype CCarSlotEntry 12 refs text\n"
        "class part\nfield name char*\nclass parts\nfield BODY CCarSlotEntry\n"
        "field list CCarSlotEntry array\n"
        "collection part a\nname a\ncollection part b\nname b\n"
        "collection parts car\nBODY 2 part a part b BODY\nlist 0 HOOD 1 part b SPOILER\n";
    CountingGC gc;
    {
        LoadedVault lv = Load(text, gc);
        ASSERT_TRUE(lv.mOk);
        const Attrib::Instance car(Attrib::FindCollection(StringToKey("parts"), StringToKey("car")), 0);
        const Attrib::Attribute body = car.Get(StringToKey("BODY"));
        ASSERT_TRUE(body.IsValid());
        const CCarSlotEntry &e = body.Get<CCarSlotEntry>(0);
        ASSERT_EQ(e.parts.Length(), 2u);
        EXPECT_STREQ(e.slotName.get(), "BODY");
        // The first reference is followed to its collection, which shows that it resolves after
        // loading; the second is checked by key alone.
        EXPECT_EQ(e.parts.Data()[0].GetCollection(),
                  Attrib::FindCollection(StringToKey("part"), StringToKey("a")));
        EXPECT_EQ(e.parts.Data()[1].GetCollectionKey(), StringToKey("b"));
        const Attrib::Attribute list = car.Get(StringToKey("list"));
        ASSERT_EQ(list.GetLength(), 2u);
        EXPECT_EQ(list.Get<CCarSlotEntry>(0).parts.Length(), 0u);
        // An empty list has a null data pointer as well as length zero, so callers have to look at
        // the length before they read.
        EXPECT_EQ(list.Get<CCarSlotEntry>(0).parts.Data(), nullptr);
        EXPECT_STREQ(list.Get<CCarSlotEntry>(1).slotName.get(), "SPOILER");
        Unload(lv);
    }
    // The writer refuses a list shorter than its count.
    VaultImages images;
    std::string error;
    // The count says 2 but one pair follows. The BODY line is the eighth of this text, and the
    // error has to name it.
    EXPECT_FALSE(
        WriteVault("vault v\ntype char* 4\ntype Attrib::RefSpec 12\ntype CCarSlotEntry 12 refs text\n"
                   "class parts\nfield BODY CCarSlotEntry\ncollection parts car\nBODY 2 part a\n",
                   images, error));
    EXPECT_NE(error.find("line 8"), std::string::npos) << error;
    // Damaged data: find the references of "a" and "b" (class key, then
    // collection key) in the data and damage them.
    const VaultImages good = Write(text);
    // Laid out like the first eight bytes of a reference, so one memcmp finds the pair of keys.
    const uint32_t refA[2] = {StringToKey("part"), StringToKey("a")};
    size_t at = std::string::npos;
    // Steps by four bytes because the keys are 32-bit words. The bound of 24 leaves room for two
    // references of 12 bytes, so the edit at offset 20 below stays inside the image.
    for (size_t i = 0; i + 24 <= good.mBin.size(); i += 4)
        if (std::memcmp(&good.mBin[i], refA, 8) == 0) {
            at = i;
            break;
        }
    ASSERT_NE(at, std::string::npos);
    // Loads a changed copy and gives back whether Initialize accepted it. The result is read
    // before Unload, which runs for refused vaults too, so that their buffers are freed.
    const auto damaged = [&](auto edit) {
        LoadedVault lv = LoadImages(good, gc, edit);
        const bool ok = lv.mOk;
        Unload(lv);
        return ok;
    };
    // The reference to "b" starts 12 bytes after the one to "a", and its cached pointer follows
    // two keys of four bytes: 12 + 8 = 20.
    EXPECT_FALSE(damaged([&](VaultImages &im) { im.mBin[at + 20] = 1; })) << "a cached pointer set";
    // The control: with no edit the same images load, so the refusal above comes from that one
    // byte.
    EXPECT_TRUE(damaged([](VaultImages &) {})) << "the images as written";
}

TEST(VaultWriter, BadBlobsNameTheirLine) {
    // An odd number of digits, letters outside hex, and a 0x prefix, which blob text does not
    // take.
    for (const char *value : {"abc", "zz", "0x12"}) {
        VaultImages images;
        std::string error;
        const std::string text =
            std::string("vault v\ntype Attrib::Blob 8 blob\nclass c\nfield b Attrib::Blob\n"
                        "collection c one\nb ") +
            value + "\n";
        EXPECT_FALSE(WriteVault(text, images, error)) << value;
        // The value is put on the sixth line of the text, after the vault, type, class, field and
        // collection lines.
        EXPECT_NE(error.find("line 6"), std::string::npos) << error;
    }
}

TEST(VaultWriter, ExtraValuesJoinTheirCollection) {
    const std::string text =
        "vault v\ntype Attrib::Blob 8 blob\ntype int 4 i32\nclass c\nfield b Attrib::Blob\n"
        "field n int\ncollection c one\nn 3\ncollection c two\n";
    VaultImages plain, extended;
    std::string error;
    ASSERT_TRUE(WriteVault(text, plain, error)) << error;
    // Keyed by class and collection name with a space between, each holding pairs of field name
    // and value text. The value is parsed like one written in the description, so "0102" becomes a
    // blob of two bytes.
    VaultExtraValues extra;
    extra["c two"].push_back({"b", "0102"});
    extra["c two"].push_back({"n", "9"});
    extra["d one"].push_back({"n", "5"}); // another class: not this collection
    // Succeeds although "d one" matches no collection of the text: an extra without a match is
    // passed over, not refused.
    ASSERT_TRUE(WriteVault(text, extended, error, &extra)) << error;
    // The two images are summed, so the check does not depend on which of them the new values land
    // in.
    EXPECT_GT(extended.mBin.size() + extended.mVault.size(), plain.mBin.size() + plain.mVault.size());

    CountingGC gc;
    LoadedVault lv = LoadImages(extended, gc, [](VaultImages &) {});
    ASSERT_TRUE(lv.mOk);
    const Attrib::Instance one(Attrib::FindCollection(StringToKey("c"), StringToKey("one")), 0);
    const Attrib::Instance two(Attrib::FindCollection(StringToKey("c"), StringToKey("two")), 0);
    EXPECT_EQ(one.Get(StringToKey("n")).Get<int32_t>(0), 3);
    // Collection one shares the class but got no extra, so the blob must not show up there.
    EXPECT_FALSE(one.Get(StringToKey("b")).IsValid());
    EXPECT_EQ(two.Get(StringToKey("n")).Get<int32_t>(0), 9);
    const Attrib::Attribute b = two.Get(StringToKey("b"));
    ASSERT_TRUE(b.IsValid());
    uint32_t size = 0;
    std::memcpy(&size, b.GetInternalPointer(0), 4);
    EXPECT_EQ(size, 2u);
    Unload(lv);

    // An extra value for a field the class lacks is refused like a written one.
    extra["c one"].push_back({"missing", "1"});
    EXPECT_FALSE(WriteVault(text, extended, error, &extra));
    EXPECT_NE(error.find("has no field missing"), std::string::npos) << error;
}

// Reads the names straight from the pack's bytes. The entry count is at byte 4 and the offset of
// the strings at byte 8; entries of 20 bytes start at byte 16, each opening with its name's offset
// within the strings. Entry 1 is therefore at byte 36. The offsets are used as they stand, so pass
// a pack that was written successfully.
std::vector<std::string> EntryNames(const std::vector<uint8_t> &pack) {
    std::vector<std::string> names;
    uint32_t n, strings;
    std::memcpy(&n, pack.data() + 4, 4);
    std::memcpy(&strings, pack.data() + 8, 4);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t at;
        std::memcpy(&at, pack.data() + 16 + 20 * i, 4);
        names.emplace_back(reinterpret_cast<const char *>(pack.data()) + strings + at);
    }
    return names;
}

TEST(VaultPackWriter, EntriesAreInNameOrderAndTheCheckInsistsOnIt) {
    std::vector<uint8_t> pack;
    std::string error;
    ASSERT_TRUE(WriteVaultPack({"vault zeta\n", "vault alpha\n", "vault Mid\n", "vault mid\n"}, pack, error))
        << error;
    // The order goes by byte value, so capitals come before small letters: "Mid" precedes "alpha",
    // and "Mid" and "mid" are two different entries.
    EXPECT_EQ(EntryNames(pack), (std::vector<std::string>{"Mid", "alpha", "mid", "zeta"}));
    EXPECT_TRUE(VerifyStreamedPack(pack.data(), static_cast<uint32_t>(pack.size()), "sorted pack"));
    // Two entries swapped.
    std::vector<uint8_t> swapped = pack;
    // Exchanges bytes 16 to 35 with bytes 36 to 55, which are entries 0 and 1. Each entry stays
    // whole, so the order is all that has changed.
    std::swap_ranges(swapped.begin() + 16, swapped.begin() + 36, swapped.begin() + 36);
    EXPECT_FALSE(VerifyStreamedPack(swapped.data(), static_cast<uint32_t>(swapped.size()), "swapped pack"));
    // Registering finds its vaults by name, in any order.
    EXPECT_TRUE(VerifyPack(swapped.data(), static_cast<uint32_t>(swapped.size()), "swapped pack"));
}

TEST(VaultPackWriter, LinesBeforeTheFirstVaultAreEveryVaults) {
    const std::string text = "# shared\ntype int 4 i32\nclass c\nfield n int\n\n"
                             "vault one\ncollection c a\nn 1\n"
                             "vault two\ncollection c b\nn 2\n";
    std::vector<uint8_t> pack;
    std::string error;
    // Both vaults use field n of class c, which is declared just once, above "vault one"; the
    // second vault can be written only if it gets those lines too.
    ASSERT_TRUE(WriteVaultPackFromFile(text, pack, error)) << error;
    EXPECT_EQ(EntryNames(pack), (std::vector<std::string>{"one", "two"}));
    // A fault is named by its line of the file.
    const std::string bad = "type int 4 i32\nclass c\nfield n int\nvault one\ncollection c a\nn 1\n"
                            "vault two\ncollection c b\nm 2\n";
    EXPECT_FALSE(WriteVaultPackFromFile(bad, pack, error));
    EXPECT_NE(error.find("line 9"), std::string::npos) << error;
}

} // namespace
