// Edit records of the attribute live link over arbitrary text: each record
// of the input is a byte choosing its target (class, collection, attribute,
// index) and a zero-terminated edit text. The records are applied to a live
// database, every value is read back, the edits are reverted in reverse
// and the database is taken down; nothing may read or write outside the
// data, whatever the text says.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AttribSys/AttribInstance.hpp"
#include "AttribSys/AttribLiveLink.hpp"
#include "Misc/AttribAllocator.hpp"
#include "Misc/AttribAsset.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "tools/lib/VaultPackWriter.hpp"

using namespace Attrib;

namespace {

const char *kVault = R"(
vault db
type float 4
type Attrib::RefSpec 12
class car layout 24
field mass float layout 0
field gears float array max 3 layout 4
field power float
field speeds float array
field limits float array max 4
field rival Attrib::RefSpec
collection car default
mass 1000
power 100
gears 1 2
collection car base parent default
power 150
speeds 1 2 3
rival car default
)";

const char *const kCollections[] = {"default", "base", "added", "none"};
const char *const kAttributes[] = {nullptr, "mass", "gears", "power", "speeds", "limits", "rival", "none"};

int Quiet(int, const char *) {
    return 1; // refused edits are expected: no message flood
}

struct LiveDatabase {
    void *mData = nullptr;
    LiveDatabase() {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!WriteVaultPack({kVault}, bytes, error))
            return;
        void *pack = bMalloc(static_cast<int>(bytes.size()), bMemoryAlignmentFlags(64));
        std::memcpy(pack, bytes.data(), bytes.size());
        gDatabaseVault = InitializeSingleAttributeVault(pack, static_cast<uint32_t>(bytes.size()), "db",
                                                        &mData, 0, true, "live link");
        bFree(pack);
    }
    ~LiveDatabase() {
        if (gDatabaseVault) {
            gDatabaseVault->Clean();
            gDatabaseVault->Deinitialize();
            if (Attrib::Database::sThis)
                Attrib::Database::sThis->CollectGarbage();
            gDatabaseVault->Release();
            gDatabaseVault = nullptr;
            RemoveDepFile("db.bin");
            RemoveVault("db.vlt");
            if (Attrib::Database::sThis)
                Attrib::Database::sThis->CollectGarbage();
        }
        if (mData)
            bFree(mData);
    }
};

void ReadEverything() {
    Attrib::Database *db = Attrib::Database::sThis;
    if (!db)
        return;
    for (Key ck = db->GetFirstClass(); ck; ck = db->GetNextClass(ck)) {
        const Class *cls = db->GetClass(ck);
        for (Key k = cls->GetFirstCollection(); k; k = cls->GetNextCollection(k)) {
            Instance inst(cls->GetCollection(k), 0);
            for (AttributeIterator it = inst.Iterator(); it.Valid(); it.Advance()) {
                Attribute a = inst.Get(it.GetKey());
                uint32_t size = db->GetTypeDesc(a.GetType()).mSize;
                uint8_t sink[64];
                for (uint32_t i = 0; i < a.GetLength() && i < 64; ++i)
                    if (const void *p = a.GetInternalPointer(i))
                        std::memcpy(sink, p, size < sizeof(sink) ? size : sizeof(sink));
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 14))
        return 0;
    bSetUserPutStringFunction(Quiet);
    static bool started = (AttribAlloc::Init(), true);
    (void)started;
    // The attribute heap keeps every piece it carves in the list of its size,
    // so a long run of edits of every size carves it all up and the next new
    // size stops the program. That limit of the heap is not what is tested.
    auto *attribHeap = dynamic_cast<AttribAllocator *>(AttribAlloc::GetAllocator());
    if (attribHeap && attribHeap->mHeap.mBytes - attribHeap->mHeap.GetUsed() < (64u << 10))
        return 0;
    LiveDatabase db;
    if (!gDatabaseVault)
        return 0;
    std::vector<EditSpecifier> specs;
    std::vector<std::string> texts;
    for (size_t at = 0; at < size && specs.size() < 32;) {
        uint8_t choice = data[at++];
        const uint8_t *end = static_cast<const uint8_t *>(std::memchr(data + at, 0, size - at));
        size_t n = end ? static_cast<size_t>(end - (data + at)) : size - at;
        texts.emplace_back(reinterpret_cast<const char *>(data + at), n);
        at += n + 1;
        const char *attribute = kAttributes[(choice >> 2) & 7];
        specs.push_back(EditSpecifier{StringToKey("car"), StringToKey(kCollections[choice & 3]),
                                      attribute ? StringToKey(attribute) : 0,
                                      static_cast<uint32_t>(choice >> 5)});
    }
    // The specifiers stay where they are while the records refer to them.
    std::vector<std::unique_ptr<EditRecord>> records;
    for (size_t i = 0; i < specs.size(); ++i) {
        records.push_back(std::make_unique<EditRecord>(&specs[i]));
        records.back()->Process(texts[i].c_str());
        ReadEverything();
    }
    for (size_t i = records.size(); i-- > 0;)
        records[i]->Revert(static_cast<EditOperation>(records[i]->mOpInfo));
    ReadEverything();
    records.clear();
    // A collection the edits made belongs to no vault: it goes the way the
    // tool would take it out.
    EditSpecifier added{StringToKey("car"), StringToKey("added"), 0, 0};
    EditRecord remove(&added);
    remove.Process("-");
    return 0;
}

namespace {

std::string Hex(const void *p, size_t n) {
    std::string s;
    char text[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(text, sizeof(text), "%02x", static_cast<const uint8_t *>(p)[i]);
        s += text;
    }
    return s;
}

void Add(std::vector<uint8_t> &out, uint8_t choice, const std::string &text) {
    out.push_back(choice);
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

uint8_t Choice(int collection, int attribute, int index = 0) {
    return static_cast<uint8_t>(collection | attribute << 2 | index << 5);
}

} // namespace

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    const float v = 2.5f;
    const uint32_t zero = 0;
    const uint8_t extra[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<uint8_t> s;
    Add(s, Choice(1, 3), "=" + Hex(&v, 4));
    Add(s, Choice(1, 3), ":[blob:8:0@6]" + Hex(&zero, 4) + Hex(extra, 8));
    Add(s, Choice(0, 2, 1), ":" + Hex(&v, 4));
    Add(s, Choice(1, 4), "#5");
    Add(s, Choice(2, 0), "+" + Hex(&zero, 4));
    Add(s, Choice(2, 1), "+1");
    Add(s, Choice(1, 0), "#" + Hex(&zero, 4));
    Add(s, Choice(1, 4), "-");
    Add(s, Choice(2, 0), "-");
    add(s.data(), s.size());
}
