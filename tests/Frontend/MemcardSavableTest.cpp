// Savable records over a body: the value chunks byte for byte, the walk of
// records and chunks in step, the signature, and damaged bodies.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Frontend/MemoryCard/MemcardSavable.hpp"
#include "Nokra/bStringHash.hpp"
#include "Sequencer/PrintCapture.hpp"

using namespace Qiv::Memcard;

namespace {

uint32_t U32(const char *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A body kind of the test's own over its own record list.
class TestFile : public MemcardSavableImpl {
public:
    explicit TestFile(unsigned int size) : MemcardSavableImpl(&mList), mSize(size) {
        mList = SavableList{};
        mBody = static_cast<char *>(::operator new(size + 16, std::align_val_t(16)));
    }
    ~TestFile() override { ::operator delete(mBody, std::align_val_t(16)); }
    unsigned int GetHeaderSize() const override { return 28; }
    unsigned int GetSaveSize() const override { return mSize; }
    int GetSaveType() const override { return 0; }

    SavableList mList;
    unsigned int mSize;
    char *mBody;
};

// A record whose values a test chooses: ints, floats and strings in order.
struct Value {
    char kind = 'i'; // 'i', 'f', 's'
    int i = 0;
    float f = 0.0f;
    std::string s;
};

class Record : public IMemcardSavable {
public:
    Record(const char *name, std::vector<Value> values) : mValues(std::move(values)) {
        mNameHash = bStringHash(name);
        mRead = mValues;
    }
    void SaveData(int) override {
        for (const Value &v : mValues) {
            if (v.kind == 'i')
                WriteIntToChunk(v.i, 7);
            else if (v.kind == 'f')
                WriteFloatToChunk(v.f, 7);
            else
                WriteStringToChunk(v.s.data(), static_cast<int>(v.s.size()), 7);
        }
    }
    bool LoadData(int) override {
        ++mLoads;
        for (Value &v : mRead) {
            if (v.kind == 'i')
                v.i = ReadInt(true);
            else if (v.kind == 'f')
                v.f = ReadFloat(true);
            else {
                char buffer[64] = {};
                ReadString(buffer, static_cast<int>(v.s.size()), true);
                v.s.assign(buffer, v.s.size());
            }
        }
        return !sAbortLoad;
    }
    void DefaultData(int) override { ++mDefaults; }

    std::vector<Value> mValues;
    std::vector<Value> mRead;
    int mLoads = 0;
    int mDefaults = 0;
};

Value I(int v) {
    Value x;
    x.kind = 'i';
    x.i = v;
    return x;
}
Value F(float v) {
    Value x;
    x.kind = 'f';
    x.f = v;
    return x;
}
Value S(std::string v) {
    Value x;
    x.kind = 's';
    x.s = std::move(v);
    return x;
}

// A damaged or aborted load leaves the process-wide flags set; the memory
// card flows that run after these must start without them.
class MemcardSavable : public ::testing::Test {
protected:
    void TearDown() override {
        IMemcardSavable::sAbortLoad = false;
        IMemcardSavable::sBadBody = false;
    }
};

TEST_F(MemcardSavable, ValueChunksTakeTheirBytesAndAlignTo16) {
    struct Case {
        Value value;
        int32_t size; // the chunk's Size
        int length;   // bytes up to the next chunk
        int valueAt;  // offset of the value from the chunk
    } cases[] = {
        {I(-2), 4, 16, 12},
        {F(1.5f), 8, 32, 16},
        {S("abcde"), 9, 32, 16},
        {S(std::string(16, 'x')), 20, 32, 16},
        {S(std::string(17, 'y')), 21, 48, 16},
    };
    for (const Case &c : cases) {
        TestFile file(1024);
        Record r("R", {c.value, I(99)});
        file.mList.Add(&r);
        ASSERT_GT(file.GenerateSavableData(file.mBody), 0);
        const char *body = file.mBody;
        const char *chunk = body + 96; // the first record's first value
        EXPECT_EQ(U32(chunk), 7u);
        EXPECT_EQ(static_cast<int32_t>(U32(chunk + 4)), c.size);
        EXPECT_EQ(U32(chunk + 8), 0u);
        if (c.value.kind == 'i')
            EXPECT_EQ(static_cast<int>(U32(chunk + c.valueAt)), c.value.i);
        else if (c.value.kind == 'f')
            EXPECT_EQ(std::memcmp(chunk + c.valueAt, &c.value.f, 4), 0);
        else
            EXPECT_EQ(std::string(chunk + c.valueAt, c.value.s.size()), c.value.s);
        // The next chunk: the trailing int.
        EXPECT_EQ(U32(chunk + c.length + 4), 4u);
        EXPECT_EQ(U32(chunk + c.length + 12), 99u);
        // Root and record headers.
        EXPECT_EQ(U32(body + 16), 1u);
        EXPECT_EQ(U32(body + 64), 0x59F2D89Bu);
        EXPECT_EQ(U32(body + 72), 1u);
        EXPECT_EQ(U32(body + 76), bStringHash("R"));
        EXPECT_EQ(U32(body + 84), 1u);
        EXPECT_EQ(U32(body + 80), static_cast<uint32_t>(96 + c.length + 16 - 88));
        EXPECT_EQ(U32(body + 68), U32(body + 80) + 12);
    }
}

TEST_F(MemcardSavable, AWrittenBodyLoadsBackAndChecks) {
    TestFile file(2048);
    Record a("A", {I(1), F(2.5f), S("name")});
    Record b("B", {I(-7), I(8)});
    file.mList.Add(&a);
    file.mList.Add(&b);
    std::memset(file.mBody, 0xAB, 2048);
    const int root = file.GenerateSavableData(file.mBody);
    ASSERT_GT(root, 0);
    // What the records leave unwritten is zero, not what the buffer held.
    for (int i = 20; i < 64; ++i)
        EXPECT_EQ(file.mBody[i], 0) << i;
    for (int i = 64 + 12 + root; i < 2048; ++i)
        ASSERT_EQ(file.mBody[i], 0) << i;
    EXPECT_EQ(file.CheckSavableLoadedData(file.mBody), DATA_OK);
    PrintCapture messages;
    file.LoadSavableData(file.mBody, 0);
    EXPECT_EQ(a.mRead[1].f, 2.5f);
    EXPECT_EQ(a.mRead[2].s, "name");
    EXPECT_EQ(b.mRead[0].i, -7);
    EXPECT_EQ(b.mRead[1].i, 8);
    EXPECT_TRUE((messages.Get().find("MEMCARD: TOTAL SAVABLES LOADED 2") != std::string::npos))
        << messages.Get();
    EXPECT_EQ(a.mDefaults + b.mDefaults, 0);
}

TEST_F(MemcardSavable, DamagedBodiesAreCorruptOrDefaultTheFile) {
    struct Case {
        const char *what;
        void (*damage)(char *body);
        bool corrupt;  // the signature check's answer
        bool defaults; // the load gives up and defaults every record
        const char *message;
    } cases[] = {
        {"a reserved byte", [](char *b) { b[40] ^= 1; }, true, false, nullptr},
        {"the record count", [](char *b) { b[16] = 9; }, true, false, nullptr},
        // A value chunk of the wrong size: out of date.
        {"an int grown to 8 bytes", [](char *b) { b[96 + 4] = 8; }, false, true, "out of date"},
        // Another hash: that record keeps its values, the rest load.
        {"a record's name", [](char *b) { b[76] ^= 0x55; }, false, false, "TOTAL SAVABLES LOADED 2"},
        // A record size past the body: the walk stops before reading.
        {"a record running past the body", [](char *b) { b[80 + 3] = 0x7F; }, false, true, "Aborting load"},
        {"a negative record size", [](char *b) { b[80 + 3] = static_cast<char>(0x80); }, false, true,
         "Aborting load"},
        // A value size past its record.
        {"a value past its record", [](char *b) { b[96 + 4 + 2] = 0x10; }, false, true, "Aborting load"},
    };
    for (const Case &c : cases) {
        TestFile file(1024);
        Record a("A", {I(11), I(12)});
        Record b("B", {I(21)});
        file.mList.Add(&a);
        file.mList.Add(&b);
        ASSERT_GT(file.GenerateSavableData(file.mBody), 0);
        c.damage(file.mBody);
        if (c.corrupt) {
            EXPECT_EQ(file.CheckSavableLoadedData(file.mBody), DATA_CORRUPT) << c.what;
            continue;
        }
        PrintCapture messages;
        file.LoadSavableData(file.mBody, 0);
        EXPECT_EQ(a.mDefaults == 1 && b.mDefaults == 1, c.defaults) << c.what;
        if (c.message) {
            EXPECT_TRUE((messages.Get().find(c.message) != std::string::npos))
                << c.what << ": " << messages.Get();
        }
        if (std::string(c.what) == "a record's name") {
            EXPECT_EQ(a.mLoads, 0);
            EXPECT_EQ(b.mRead[0].i, 21);
        }
    }
}

TEST_F(MemcardSavable, RecordsThatDoNotFitFailTheSave) {
    TestFile file(128);
    Record a("A", {S(std::string(40, 'z')), S(std::string(40, 'w'))});
    file.mList.Add(&a);
    PrintCapture messages;
    EXPECT_EQ(file.GenerateSavableData(file.mBody), -1);
    EXPECT_TRUE((messages.Get().find("do not fit") != std::string::npos)) << messages.Get();
}

TEST_F(MemcardSavable, ReadingPastTheLastValueRepeatsItAndAnotherTypeFails) {
    TestFile file(1024);
    struct Last : Record {
        using Record::Record;
        bool LoadData(int) override {
            mFirst = ReadInt(true);
            mAgain = ReadInt(true);
            mFloat = ReadFloat(true);
            return true;
        }
        int mFirst = 0, mAgain = 0;
        float mFloat = -1.0f;
    } r("L", {I(42)});
    file.mList.Add(&r);
    ASSERT_GT(file.GenerateSavableData(file.mBody), 0);
    PrintCapture messages;
    file.LoadSavableData(file.mBody, 0);
    EXPECT_EQ(r.mFirst, 42);
    EXPECT_EQ(r.mAgain, 42);
    EXPECT_EQ(r.mFloat, 0.0f);
    EXPECT_TRUE((messages.Get().find("out of date") != std::string::npos)) << messages.Get();
}

TEST_F(MemcardSavable, AnEmptyNameHashesToAllOnes) {
    struct Named : IMemcardSavable {
        void SaveData(int) override {}
        bool LoadData(int) override { return true; }
        void DefaultData(int) override {}
    } n;
    n.RegisterForSave("", 7); // no list takes group 7
    EXPECT_EQ(n.mNameHash, 0xFFFFFFFFu);
    n.RegisterForSave("MEMCARD_ROOT", 7);
    EXPECT_EQ(n.mNameHash, kMemcardRootHash);
}

} // namespace
