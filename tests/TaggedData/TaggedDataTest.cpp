/*
 * Checks how tagged trees of groups and data records are resolved in place, searched, walked,
 * moved and refused when damaged. Images come from a writer or are spelled out as raw words, are
 * placed in the arena by ArenaImage and then go through Deserialize, which turns embedded offsets
 * into arena pointers. The later tests run the CARP and event-system resolvers on the same layout;
 * these work on tags inside the payloads, so the tree itself has to be resolved first. The CARP
 * diagnostics are gathered in a global list that a test clears before use.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "Nokra/bMemory.hpp"
#include "Support/CARP.hpp"
#include "Support/UGroup.hpp"
#include "eventsys/EventPipe.hpp"
#include "eventsys/EventSeqData.hpp"
#include "tools/lib/SequencerWriter.hpp"
#include "tools/lib/TaggedDataWriter.hpp"

namespace {

constexpr uint32_t kAB = 0x61620000; // "ab" indexed

// Lays the words out in the machine's own byte order, four bytes each. Four words make one 16-byte
// group or data record.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> b(words.size() * 4);
    size_t i = 0;
    for (uint32_t w : words) {
        std::memcpy(b.data() + i, &w, 4);
        i += 4;
    }
    return b;
}

// Goes through memcpy so that the payload needs no particular alignment or type.
uint32_t Word(const void *p, size_t index) {
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t *>(p) + index * 4, 4);
    return v;
}

// Resolves a fresh image, hence the delta of 0. This rewrites the image in place, and the root
// returned is the image's own first group, so the image must outlive it.
UGroup *Resolve(ArenaImage &image, std::string *error = nullptr) {
    char text[192];
    UGroup *g = UGroup::Deserialize(image.Data(), static_cast<uint32_t>(image.Size()), 0, text, sizeof(text));
    if (error)
        *error = text;
    return g;
}

TEST(TaggedData, EmbeddedArrayAtOffsetOneFollowsItsGroup) {
    TaggedDataWriter w;
    int child = w.AddGroup(0, TaggedDataTag("kid "));
    w.AddData(child, TaggedDataTag("dat "), Words({7}));
    ArenaImage image(w.Bytes());
    UGroup *root = reinterpret_cast<UGroup *>(image.Data());
    ASSERT_TRUE(root->IsEmbedded());
    // A group's offset counts whole 16-byte records from the group itself, so 1 means the record
    // right after it.
    EXPECT_EQ(root->fPointer, 1u);
    EXPECT_EQ(root->GetArray(), root + 1);
    ASSERT_EQ(Resolve(image), root);
    // Resolving clears the embedded flag and swaps the offset for a pointer; GetArray must give
    // the same address in both forms.
    EXPECT_FALSE(root->IsEmbedded());
    EXPECT_EQ(root->GetArray(), root + 1);
    UGroup *kid = root->GroupLocateTag(TaggedDataTag("kid "));
    ASSERT_EQ(kid, root + 1);
    UData *d = kid->DataLocateTag(TaggedDataTag("dat "));
    ASSERT_NE(d, kid->DataEnd());
    EXPECT_FALSE(d->IsEmbedded());
    EXPECT_EQ(Word(d->GetData(), 0), 7u);
    // A resolved pointer is stored as a 32-bit arena offset, not as a machine address.
    EXPECT_EQ(d->fPointer, bArenaOffset(d->GetData()));
}

TEST(TaggedData, OffsetIntoSecondPartLandsInThatPart) {
    // Part 0: the root and one data record; its payload lies 16 bytes into
    // part 1, which sits elsewhere in memory.
    std::vector<uint8_t> p0 = Words({0x524F4F54, 2u, 1, 1, TaggedDataTag("dat "), 2u | (8u << 8), 1, 32});
    std::vector<uint8_t> p1(32, 0);
    uint32_t payload[2] = {0x11111111, 0x22222222};
    std::memcpy(p1.data() + 16, payload, 8);
    // The gap keeps b from following a directly, where an offset simply added to a's address could
    // land right by chance.
    ArenaImage a(p0), gap(std::vector<uint8_t>(256, 0)), b(p1);
    void *pointers[2] = {a.Data(), b.Data()};
    uint32_t sizes[2] = {32, 32};
    UGroup *root = UGroup::Deserialize(2, sizes, pointers, 0);
    ASSERT_NE(root, nullptr);
    UData *d = root->GetDataArray();
    // A data offset counts bytes from its own record. The record is at byte 16, so 16 + 32 = 48 in
    // the joined parts; part 0 takes 32 of these, which leaves byte 16 of part 1.
    EXPECT_EQ(d->GetData(), b.Data() + 16);
    EXPECT_EQ(Word(d->GetData(), 1), 0x22222222u);
}

// Runs the same lookup on unsorted and sorted records. Once sorted, the two equal tags lie side by
// side in the middle, where a binary search may hit either; the one added first, with payload 1,
// must still be returned.
TEST(TaggedData, LocateFindsTheFirstOfTwoEqualTags) {
    for (bool sorted : {false, true}) {
        TaggedDataWriter w;
        w.SetSortData(sorted);
        w.AddData(0, TaggedDataTag("zzzz"), Words({0}));
        w.AddData(0, TaggedDataTag("dup "), Words({1}));
        w.AddData(0, TaggedDataTag("dup "), Words({2}));
        w.AddData(0, TaggedDataTag("aaaa"), Words({3}));
        ArenaImage image(w.Bytes());
        UGroup *root = Resolve(image);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->IsDataSorted(), sorted);
        UData *d = root->DataLocateTag(TaggedDataTag("dup "));
        ASSERT_NE(d, root->DataEnd());
        EXPECT_EQ(Word(d->GetData(), 0), 1u) << "sorted " << sorted;
        // A miss gives the end of the records, not null, so callers compare with DataEnd.
        EXPECT_EQ(root->DataLocateTag(TaggedDataTag("none")), root->DataEnd());
    }
}

// An indexed tag keeps its type in the upper two bytes and its index in the lower two. A type is
// asked for with 0x2020, two spaces, in the lower half.
TEST(TaggedData, IndexedGroupsAndRecordsCountUnderTheirType) {
    TaggedDataWriter w;
    w.AddGroup(0, kAB | 1, true);
    w.AddGroup(0, kAB | 2, true);
    w.AddGroup(0, TaggedDataTag("abcd"));
    w.AddData(0, 0x65450000, Words({0}), true);
    w.AddData(0, 0x65450001, Words({1}), true);
    w.AddData(0, 0x65452020, Words({2}));
    ArenaImage image(w.Bytes());
    UGroup *root = Resolve(image);
    ASSERT_NE(root, nullptr);
    // The group "abcd" begins with the same two letters but is not indexed, so it does not count:
    // 2, not 3.
    EXPECT_EQ(root->GroupCountType(kAB | 0x2020), 2u);
    // The plain record's tag equals the type asked for, so it counts along with the two indexed
    // ones.
    EXPECT_EQ(root->DataCountType(0x65452020), 3u);
    root->fBits |= UGroup::kAllocated;
    UGroupRecursiveSort sort;
    root->ProcessBreadthFirst(&sort);
    ASSERT_TRUE(root->IsGroupSorted());
    // The two numbers bound the index, both ends included. Only 1 and 2 exist, so 2 to 5 finds
    // index 2, while 3 to 5 finds nothing and gives the end.
    UGroup *first = root->GroupLocateFirst(kAB | 0x2020, 2, 5);
    ASSERT_NE(first, root->GroupEnd());
    EXPECT_EQ(first->fTag, kAB | 2);
    EXPECT_EQ(root->GroupLocateFirst(kAB | 0x2020, 3, 5), root->GroupEnd());
    UData *d = root->DataLocateFirst(0x65452020, 1, 1);
    ASSERT_NE(d, root->DataEnd());
    EXPECT_EQ(Word(d->GetData(), 0), 1u);
}

// An indexed tag prints as its two letters and four hex digits, a plain one as its four letters.
// Both come to eight characters with the braces, so the buffer needs nine bytes.
TEST(TaggedData, EncodesTags) {
    char text[16];
    UDataGroupEncodeTag(kAB | 0x001F, true, text);
    EXPECT_STREQ(text, "{ab001f}");
    UDataGroupEncodeTag(0x53656374, false, text);
    EXPECT_STREQ(text, "{Sect}");
}

// Each record is four words with its tag first, in ascending order. The search returns the first
// tag not below the one sought and moves the pointer to that record: 25 gives 30 at word 8. Above
// the last tag it returns 0.
TEST(TaggedData, SearchTagArrayGivesTheInsertionPoint) {
    uint32_t records[12] = {10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0};
    const void *p = records;
    EXPECT_EQ(SearchTagArray(&p, 3, 20), 20u);
    EXPECT_EQ(p, records + 4);
    p = records;
    EXPECT_EQ(SearchTagArray(&p, 3, 25), 30u);
    EXPECT_EQ(p, records + 8);
    p = records;
    EXPECT_EQ(SearchTagArray(&p, 3, 31), 0u);
}

// Notes the tag of each group and record in the order visited. After the record tagged skipAfter
// it asks to skip the group's remaining data; the 0 it starts with matches none of the records
// used here.
struct Recorder : UGroup::Processor {
    std::vector<uint32_t> seen;
    uint32_t skipAfter = 0;
    bool StartGroup(UGroup *g) override {
        seen.push_back(g->fTag);
        return true;
    }
    bool ProcessData(UGroup *, UData *d) override {
        seen.push_back(d->fTag);
        if (d->fTag == skipAfter)
            SkipData();
        return true;
    }
};

// The tree is group 1 with records 10 and 11 and children 2 and 4, where 2 holds 3. Despite the
// name ProcessBreadthFirst, 3 is visited before 4.
TEST(TaggedData, WalkVisitsDataThenChildrenDepthFirst) {
    TaggedDataWriter w(1);
    int a = w.AddGroup(0, 2);
    w.AddGroup(a, 3);
    w.AddGroup(0, 4);
    w.AddData(0, 10, Words({0}));
    w.AddData(0, 11, Words({0}));
    ArenaImage image(w.Bytes());
    UGroup *root = Resolve(image);
    ASSERT_NE(root, nullptr);
    Recorder r;
    root->ProcessBreadthFirst(&r);
    EXPECT_EQ(r.seen, (std::vector<uint32_t>{1, 10, 11, 2, 3, 4}));
    Recorder skip;
    skip.skipAfter = 10;
    root->ProcessBreadthFirst(&skip);
    // Skipping drops record 11 only; the child groups are still walked.
    EXPECT_EQ(skip.seen, (std::vector<uint32_t>{1, 10, 2, 3, 4}));
}

TEST(TaggedData, MovedImageIsRelocatedByTheDelta) {
    TaggedDataWriter w;
    w.AddData(0, TaggedDataTag("dat "), Words({5, 6}));
    ArenaImage first(w.Bytes());
    ASSERT_NE(Resolve(first), nullptr);
    // Copies the image after it was resolved, so the pointers in the copy still lead into the
    // first image.
    ArenaImage second(std::vector<uint8_t>(first.Data(), first.Data() + first.Size()));
    // The subtraction is unsigned: if the second image lies lower, the delta wraps, and adding it
    // in 32 bits still gives the right offset.
    uint32_t delta = bArenaOffset(second.Data()) - bArenaOffset(first.Data());
    UGroup *root = UGroup::Deserialize(second.Data(), static_cast<uint32_t>(second.Size()), delta);
    ASSERT_NE(root, nullptr);
    UData *d = root->GetDataArray();
    // The first image is still alive with the same words, so reading 6 alone would not show that
    // the pointer moved. The range check does.
    EXPECT_GE(static_cast<uint8_t *>(d->GetData()), second.Data());
    EXPECT_LT(static_cast<uint8_t *>(d->GetData()), second.Data() + second.Size());
    EXPECT_EQ(Word(d->GetData(), 1), 6u);
}

// Damaged trees are refused before anything is changed.
TEST(TaggedData, DamagedImagesAreRefusedUnchanged) {
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        const char *message;
    };
    const uint32_t E = 2; // embedded
    // A group's words are its tag, its bits with the child count from bit 5, its data count and
    // its array offset. A record has its payload size from bit 8 and a byte offset last. The huge
    // count is 2^28 records of 16 bytes, or 2^32 bytes, which is 0 in 32 bits. In the overlap case
    // 32 bytes at offset 0 from the record at byte 16 cover both records.
    const Case cases[] = {
        {"array past the end", Words({1, E | (1u << 5), 0, 1}), "run past the image"},
        {"huge data count", Words({1, E, 0x10000000, 1, 0, 0, 0, 0}), "run past the image"},
        {"payload past the end", Words({1, E, 1, 1, 9, E | (64u << 8), 1, 16}), "run past the image"},
        {"group is its own array", Words({1, E | (1u << 5), 0, 0, 0, 0, 0, 0}), "does not follow"},
        {"payload over the records", Words({1, E, 2, 1, 9, E | (32u << 8), 1, 0, 8, 0, 0, 0}), "overlap"},
        {"pointer in a fresh image", Words({1, E, 1, 1, 9, 16u << 8, 1, 1234}), "never resolved"},
        {"smaller than a group", Words({1, 0}), "smaller than its root"},
    };
    for (const Case &c : cases) {
        ArenaImage image(c.bytes);
        std::string error;
        EXPECT_EQ(Resolve(image, &error), nullptr) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        // Compares the whole image, so a pointer resolved before the damage was found would show
        // up.
        EXPECT_EQ(std::memcmp(image.Data(), c.bytes.data(), c.bytes.size()), 0) << c.what;
    }
}

TEST(TaggedData, DeepNestingIsRefused) {
    TaggedDataWriter w;
    int g = 0;
    // Each group is nested in the one before, which puts the innermost kMaxDepth + 2 levels below
    // the root.
    for (int i = 0; i < UGroup::kMaxDepth + 2; ++i)
        g = w.AddGroup(g, static_cast<uint32_t>(i));
    ArenaImage image(w.Bytes());
    std::string error;
    EXPECT_EQ(Resolve(image, &error), nullptr);
    EXPECT_NE(error.find("nest deeper"), std::string::npos) << error;
}

// Pairs of groups that share one child array at every level: a walk that
// followed each link would visit 2^levels groups before finding the overlap.
TEST(TaggedData, SharedChildArraysAreRefusedEarly) {
    const uint32_t E = 2;
    const int levels = 40;
    // The root has two children in the array right behind it; each later level adds one pair of
    // groups.
    std::vector<uint32_t> words = {1, E | (2u << 5), 0, 1};
    for (int l = 1; l < levels; ++l) {
        const uint32_t bits = E | ((l + 1 < levels ? 2u : 0u) << 5);
        // Offsets count from each group itself, so the pair needs 2 and 1 to reach the same array:
        // records 1 and 2 give 1 + 2 = 3 and 2 + 1 = 3. The last pair has no children.
        const uint32_t first = l + 1 < levels ? 2 : 0, second = l + 1 < levels ? 1 : 0;
        for (uint32_t w : {uint32_t(l), bits, 0u, first, uint32_t(l), bits, 0u, second})
            words.push_back(w);
    }
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    ArenaImage image(bytes);
    std::string error;
    EXPECT_EQ(Resolve(image, &error), nullptr);
    EXPECT_NE(error.find("overlap"), std::string::npos) << error;
    EXPECT_EQ(std::memcmp(image.Data(), bytes.data(), bytes.size()), 0);
}

TEST(TaggedData, ImageOutsideTheArenaIsRefused) {
    // Static storage lies outside the arena, where no arena offset could name it. The tree is
    // otherwise well formed and aligned to 16 bytes, which leaves its address as the only ground
    // for refusal.
    alignas(16) static uint8_t outside[64];
    std::vector<uint8_t> b = Words({1, 2, 1, 1, 9, 2 | (16u << 8), 1, 16, 0, 0, 0, 0, 0, 0, 0, 0});
    std::memcpy(outside, b.data(), b.size());
    char error[128];
    EXPECT_EQ(UGroup::Deserialize(outside, 64, 0, error, sizeof(error)), nullptr);
    EXPECT_NE(std::string(error).find("arena"), std::string::npos) << error;
}

// --- the CARP resolver

std::vector<std::string> gDiagnostics;
// Stands in as the resolver's diagnostic function and keeps each text in the order reported.
bool Diagnose(const char *text, bool) {
    gDiagnostics.push_back(text);
    return false;
}

// A collision instance of 64 zero bytes, except for the article tag at byte 28.
std::vector<uint8_t> Instance(uint32_t article) {
    std::vector<uint8_t> b(64, 0);
    std::memcpy(b.data() + 28, &article, 4);
    return b;
}

// The four instances cover the four kinds of article: a tag that exists, 0 for none, all ones for
// the containing group, and a tag that is nowhere in the tree.
TEST(Carp, ResolvesCollisionArticlesAndReadsTheSectWord) {
    TaggedDataWriter w;
    std::vector<uint8_t> instances = Instance(TaggedDataTag("art "));
    std::vector<uint8_t> more = Instance(0);
    instances.insert(instances.end(), more.begin(), more.end());
    more = Instance(0xFFFFFFFF);
    instances.insert(instances.end(), more.begin(), more.end());
    more = Instance(TaggedDataTag("gone"));
    instances.insert(instances.end(), more.begin(), more.end());
    w.AddData(0, 0x63690007, instances.data(), instances.size(), 4, true);
    w.AddData(0, TaggedDataTag("art "), Words({42}));
    std::vector<uint8_t> sect(128, 0);
    uint32_t word = 0xC0FFEE;
    // The word the resolver returns is the last one of the 128-byte data: 124 + 4 = 128.
    std::memcpy(sect.data() + 124, &word, 4);
    w.AddData(0, CARP::kSectTag, sect);
    ArenaImage image(w.Bytes());
    UGroup *root = Resolve(image);
    ASSERT_NE(root, nullptr);
    gDiagnostics.clear();
    CARP::gDiagnosticFunc = Diagnose;
    EXPECT_EQ(CARP::ResolveTagReferences(root, 0), 0xC0FFEEu);
    // The function pointer is global; resetting it keeps later tests from adding to the list.
    CARP::gDiagnosticFunc = nullptr;
    // One text per instance, in array order.
    EXPECT_EQ(gDiagnostics, (std::vector<std::string>{"{art }", "Null Reference", "Container Reference",
                                                      "Invalid TagReference"}));
    UData *ci = root->DataLocateTag(0x63690007);
    auto *inst = static_cast<CARP::CollisionInstance *>(ci->GetData());
    UData *art = root->DataLocateTag(TaggedDataTag("art "));
    EXPECT_EQ(inst[0].fCollisionArticle.Get(), art->GetData());
    EXPECT_EQ(inst[1].fCollisionArticle.fData, 0u);
    EXPECT_EQ(inst[2].fCollisionArticle.Get(), root);
    // A tag that cannot be found ends as 0, like a null reference, and does not keep its tag
    // value.
    EXPECT_EQ(inst[3].fCollisionArticle.fData, 0u);
}

// Instances hold 16-byte vectors and are read in place: an array 4 bytes
// off that boundary is left unresolved, with a warning.
TEST(Carp, CollisionInstancesOffTheirBoundaryAreLeftUnresolved) {
    const uint32_t article = TaggedDataTag("art ");
    TaggedDataWriter w;
    const std::vector<uint8_t> one = Instance(article);
    w.AddData(0, 0x63690007, one.data(), one.size(), 1, true);
    std::vector<uint8_t> bytes = w.Bytes();
    size_t record = 0, payload = 0;
    {
        // Resolves a separate copy just to learn where the record and its payload lie. The bytes
        // themselves stay unresolved, so they can be edited and loaded again below.
        ArenaImage probe(bytes);
        UGroup *root = Resolve(probe);
        ASSERT_NE(root, nullptr);
        UData *ci = root->DataLocateTag(0x63690007);
        ASSERT_NE(ci, nullptr);
        record = reinterpret_cast<uint8_t *>(ci) - probe.Data();
        payload = static_cast<uint8_t *>(ci->GetData()) - probe.Data();
    }
    ASSERT_EQ(payload + 64, bytes.size()); // the last payload: it can move up
    // Makes room for the move: without the extra bytes a payload shifted by 4 would run past the
    // image and the whole tree would be refused.
    bytes.resize(bytes.size() + 16, 0);
    std::memmove(bytes.data() + payload + 4, bytes.data() + payload, 64);
    // The offset is the record's fourth word, at byte 12. It grows by the same 4 bytes, so the
    // record still finds its payload.
    uint32_t offset;
    std::memcpy(&offset, bytes.data() + record + 12, 4);
    offset += 4;
    std::memcpy(bytes.data() + record + 12, &offset, 4);
    ArenaImage image(bytes);
    UGroup *root = Resolve(image);
    ASSERT_NE(root, nullptr);
    const uint8_t *data = static_cast<const uint8_t *>(root->DataLocateTag(0x63690007)->GetData());
    ASSERT_EQ(reinterpret_cast<uintptr_t>(data) % 16, 4u);
    // The warning count is a running total shared by all resolves, so only the difference is
    // checked.
    const int warnings = CARP::gResolveWarnings;
    CARP::ResolveTagReferences(root, 0);
    EXPECT_EQ(CARP::gResolveWarnings, warnings + 1);
    // The word is copied out because the data is not aligned for a CollisionInstance. It still
    // holds the tag, which shows that nothing was written.
    uint32_t word;
    std::memcpy(&word, data + offsetof(CARP::CollisionInstance, fCollisionArticle), 4);
    EXPECT_EQ(word, article);
}

TEST(Carp, ShortSectDataGivesNoWord) {
    TaggedDataWriter w;
    // With 64 bytes there is no word at byte 124. The 0xFF fill would show up as a nonzero result
    // if a word were taken from this payload.
    w.AddData(0, CARP::kSectTag, std::vector<uint8_t>(64, 0xFF));
    ArenaImage image(w.Bytes());
    UGroup *root = Resolve(image);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(CARP::ResolveTagReferences(root, 0), 0u);
}

// --- the event runtime's view of the same layout

TEST(PipeData, GenericReferencesResolveToPayloadGroupOrNothing) {
    TaggedDataWriter w;
    w.AddData(0, TaggedDataTag("txt "), Words({0x00414243}));
    ArenaImage image(w.Bytes());
    EventSys::Pipe::Group *root =
        EventSys::Pipe::Deserialize(image.Data(), static_cast<uint32_t>(image.Size()), true, 0);
    ASSERT_NE(root, nullptr);
    // One reference of each kind: a tag in the tree, all ones for the group itself, and a tag that
    // is missing.
    EventSys::Data::TagReference refs[3] = {{TaggedDataTag("txt ")}, {0xFFFFFFFF}, {TaggedDataTag("none")}};
    for (auto &r : refs)
        r.Resolve(root);
    // fData is 32 bits wide, so bPtr32 turns it back into an address before the comparison.
    EXPECT_EQ(bPtr32<const char>{refs[0].fData}.get(), static_cast<char *>(root->GetDataArray()->GetData()));
    EXPECT_EQ(bPtr32<void>{refs[1].fData}.get(), root);
    EXPECT_EQ(refs[2].fData, 0u);
    // Without the resolve flag the image is handed back as it is.
    EXPECT_EQ(EventSys::Pipe::Deserialize(image.Data(), 0, false, 0), root);
}

TEST(PipeData, MovedSequencerDataKeepsItsReferences) {
    SequencerWriter w;
    // The smallest engine with something to follow: a name and one system, whose number 1 leads to
    // a state with no filter or actions.
    uint32_t state = w.AddState(0, 0, {});
    w.AddEngine("moved", {{1, w.AddSystem(1, 1, {{1, state}})}});
    ArenaImage first(w.Bytes());
    uint32_t size = static_cast<uint32_t>(first.Size());
    auto *root = EventSys::Pipe::Deserialize(first.Data(), size, true, 0);
    ASSERT_NE(root, nullptr);
    // The tree pass resolves groups and records, this one the references inside the payloads.
    ASSERT_TRUE(EventSys::Data::ResolveTagReferences(root, 0));
    ArenaImage second(std::vector<uint8_t>(first.Data(), first.Data() + size));
    uint32_t delta = bArenaOffset(second.Data()) - bArenaOffset(first.Data());
    auto *moved = EventSys::Pipe::Deserialize(second.Data(), size, true, delta);
    ASSERT_NE(moved, nullptr);
    // The copy's payloads hold references already resolved for the first image, so this pass needs
    // the same delta as the tree.
    ASSERT_TRUE(EventSys::Data::ResolveTagReferences(moved, delta));
    auto *d = moved->DataLocateTag(EventSys::Data::kTagEngineIndexed);
    ASSERT_NE(d, moved->DataEnd());
    auto *engine = static_cast<const EventSys::Data::EventSeqEngine *>(d->GetData());
    const char *name = engine->mName.get();
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "moved");
    // The first image still holds the same text, so the string comparison alone would also pass
    // with a stale pointer.
    EXPECT_GE(reinterpret_cast<const uint8_t *>(name), second.Data());
    EXPECT_LT(reinterpret_cast<const uint8_t *>(name), second.Data() + size);
    const EventSys::Data::EventSeqSystem *system = engine->Systems()[0].get();
    ASSERT_NE(system, nullptr);
    const EventSys::Data::EventSeqState *st = system->FindState(1);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->mFilter.Offset, 0u); // no filter stays none
    // 0 means absent and must not be moved: adding the delta would make it look like a real
    // reference.
    EXPECT_EQ(st->mActionSeq.Offset, 0u);
}

} // namespace
