/*
 * Lets input tests run the real queue and wheel code on data made in memory. MakeController stores
 * bindings in a collection and returns the key that an ActionQueue is built with; the queue then
 * looks for the named controls among the scalars of a FakeDevice, so the texts on both sides must
 * match. Set moves device values by hand, since polling changes nothing. A FakeRecorder keeps a
 * first-in, first-out log that is either written or read, depending on mReplaying.
 */
#pragma once
// Shared pieces of the input tests: controller and surface
// collections built at run time, a device with named scalars, and a
// recorder standing in for input recording.

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Generated/AttribSys/AttribTypes.hpp"
#include "Input/ActionNames.hpp"
#include "Input/ActionRecorder.hpp"
#include "Input/InputDevice.hpp"
#include "Input/InputMapping.hpp"
#include "Nokra/bMemory.hpp"

#include <SDL2/SDL.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <vector>

// The two attribute classes the input code reads, made without a vault.
class InputAttribClasses {
public:
    static InputAttribClasses &Get() {
        // Built on first use and shared by all tests of the program, so collections pile up; equal
        // names give equal keys.
        static InputAttribClasses sClasses;
        return sClasses;
    }

    // A controller configuration: binding lists by action name.
    struct Binding {
        const char *action;
        // One scalar name, or two joined by a plus sign, as in L1+Cross, for a combo.
        const char *control;
        InputUpdateType type;
        float lower;
        float upper;
    };
    // Groups the bindings by action, because each action is one array attribute whose length has
    // to be known when it is added. Bindings GAS/R2, GAS/ALX_L and NOS/Cross give two actions with
    // 2 and 1 records.
    Attrib::Key MakeController(const char *name, const std::vector<Binding> &bindings,
                               uint32_t typeMask = 0) {
        Attrib::Key key = Attrib::StringToKey(name);
        Attrib::Collection *c = new Attrib::Collection(mController, nullptr, key, 64);
        std::vector<std::string> actions;
        for (const Binding &b : bindings) {
            if (std::find(actions.begin(), actions.end(), b.action) == actions.end()) {
                actions.push_back(b.action);
            }
        }
        for (const std::string &a : actions) {
            uint32_t n = 0;
            for (const Binding &b : bindings) {
                n += a == b.action ? 1u : 0u;
            }
            Attrib::Key k = Attrib::StringToKey(a.c_str());
            // EXPECT is used because ASSERT needs a function returning void; hence the null check
            // further down.
            EXPECT_TRUE(c->AddAttribute(k, n)) << a;
            uint32_t i = 0;
            for (const Binding &b : bindings) {
                if (a != b.action) {
                    continue;
                }
                ControllerDataRecord r;
                // Clears padding and unset fields too, as the whole record is copied byte for
                // byte.
                std::memset(&r, 0, sizeof(r));
                r.mDeviceID.mHash32 = Attrib::StringHash32(b.control);
                r.mDeviceID.mString.set(ArenaText(b.control));
                r.mUpdateType = b.type;
                r.mLowerDZ = b.lower;
                r.mUpperDZ = b.upper;
                // The index advances only for bindings of this action, filling slots 0 to n - 1.
                void *p = c->GetData(k, i++);
                EXPECT_NE(p, nullptr);
                if (p) {
                    std::memcpy(p, &r, sizeof(r));
                }
            }
        }
        // A mask of 0 adds no attribute at all.
        if (typeMask) {
            Attrib::Key k = Attrib::StringToKey("ControllerTypeMask");
            EXPECT_TRUE(c->AddAttribute(k, 1));
            std::memcpy(c->GetData(k, 0), &typeMask, sizeof(typeMask));
        }
        mCollections.push_back(c);
        return key;
    }

    // A surface with wave records for some keys and single values.
    Attrib::Collection *MakeSurface(const char *name) {
        Attrib::Collection *c = new Attrib::Collection(mSurface, nullptr, Attrib::StringToKey(name), 16);
        mCollections.push_back(c);
        return c;
    }
    static void SetWaves(Attrib::Collection *c, Attrib::Key key, const FFBWaveRecord &all) {
        ASSERT_TRUE(c->AddAttribute(key, 4));
        for (uint32_t i = 0; i < 4; ++i) {
            std::memcpy(c->GetData(key, i), &all, sizeof(all));
        }
    }
    // T must have the size declared for the key in the constructor. Callers name it explicitly: a
    // plain 55 would be an int and copy 4 bytes into a 1-byte value.
    template <class T> static void SetValue(Attrib::Collection *c, Attrib::Key key, T v) {
        ASSERT_TRUE(c->AddAttribute(key, 1));
        std::memcpy(c->GetData(key, 0), &v, sizeof(v));
    }

    Attrib::ClassPrivate *mController = nullptr;
    Attrib::ClassPrivate *mSurface = nullptr;
    // The classes are built from these vectors' data pointers, so both are filled and sorted first
    // and not changed afterwards.
    std::vector<Attrib::Definition> mControllerDefs;
    std::vector<Attrib::Definition> mSurfaceDefs;
    std::vector<Attrib::Collection *> mCollections;

private:
    // Copies the text with its terminator into bMalloc memory, which nothing here frees.
    static const char *ArenaText(const char *s) {
        size_t n = std::strlen(s) + 1;
        char *p = static_cast<char *>(bMalloc(static_cast<int>(n), 0));
        std::memcpy(p, s, n);
        return p;
    }
    static Attrib::Definition Def(Attrib::Key key, const char *type, uint16_t size, bool array) {
        Attrib::Definition d;
        std::memset(&d, 0, sizeof(d));
        d.mKey = key;
        d.mType = Attrib::StringToKey(type);
        d.mSize = size;
        d.mFlags = array ? Attrib::Definition::kArray : 0;
        d.mAlignment = 4;
        return d;
    }
    static void Sort(std::vector<Attrib::Definition> &defs) {
        std::sort(defs.begin(), defs.end(),
                  [](const Attrib::Definition &a, const Attrib::Definition &b) { return a.mKey < b.mKey; });
    }
    InputAttribClasses() {
        // A database that already exists is reused and only gets the two classes added.
        if (!Attrib::Database::sThis) {
            // Kept for the whole program in memory the leak checker scans.
            void *block = std::malloc(sizeof(Attrib::DatabasePrivate));
            Attrib::Database::sThis = ::new (block) Attrib::DatabasePrivate(4);
        }
        ActionInit();
        for (int id = 0; id < MAX_ACTIONID; ++id) {
            // Ids without a name get no definition.
            if (const char *name = getActionIDString(id)) {
                // The 20 must equal sizeof(ControllerDataRecord), because MakeController copies
                // that many bytes into each slot.
                mControllerDefs.push_back(Def(Attrib::StringToKey(name), "ControllerDataRecord", 20, true));
            }
        }
        mControllerDefs.push_back(Def(Attrib::StringToKey("ControllerTypeMask"), "unsigned_int", 4, false));
        Sort(mControllerDefs);
        mController = new Attrib::ClassPrivate(Attrib::StringToKey("controller"), 0, 0, 16, 0,
                                               static_cast<uint32_t>(mControllerDefs.size()),
                                               mControllerDefs.data(), nullptr);
        Attrib::Database::sThis->AddClass(mController);
        mSurfaceDefs = {
            Def(0xBA1297DAu, "FFBWaveRecord", 32, true),
            Def(0x0C149044u, "FFBWaveRecord", 32, true),
            Def(0x8FD11D27u, "FFBWaveRecord", 32, true),
            Def(0x35A8EADAu, "FFBWaveRecord", 32, true),
            Def(0xE289A6B0u, "float", 4, false),
            Def(0x2D1022A0u, "float", 4, false),
            Def(0x46226745u, "int", 4, false),
            Def(Attrib::StringToKey("WheelEffectIntensity"), "unsigned_char", 1, false),
            Def(Attrib::StringToKey("WheelEffectFrequency"), "unsigned_short", 2, false),
        };
        Sort(mSurfaceDefs);
        mSurface = new Attrib::ClassPrivate(Attrib::StringToKey("simsurface"), 0, 0, 16, 0,
                                            static_cast<uint32_t>(mSurfaceDefs.size()), mSurfaceDefs.data(),
                                            nullptr);
        Attrib::Database::sThis->AddClass(mSurface);
    }
};

// A device with named scalars whose values a test sets.
class FakeDevice : public InputDevice {
public:
    // The vectors get their final size before element addresses are taken; growing one later would
    // leave the scalars pointing at freed memory.
    FakeDevice(int port, const std::vector<const char *> &names, bool connected = true)
        : mConnected(connected) {
        fDeviceIndex = port;
        mScalars.resize(names.size());
        mPrev.assign(names.size(), 0.0f);
        mCur.assign(names.size(), 0.0f);
        for (size_t i = 0; i < names.size(); ++i) {
            mScalars[i].InitializeDeviceScalar(kAnalogButton, UCrc32(names[i]), &mPrev[i], &mCur[i]);
        }
        fDeviceScalar = mScalars.data();
        fPrevValues = mPrev.data();
        fCurrentValues = mCur.data();
    }
    bool IsConnected() override { return mConnected; }
    void Initialize() override {}
    // Only counts, so values set by a test survive a poll.
    void PollDevice() override { ++mPolls; }
    int GetNumDeviceScalar() override { return static_cast<int>(mScalars.size()); }
    void StartVibration() override {}
    void StopVibration() override {}
    unsigned int GetControllerTypeMask() override { return mTypeMask; }
    // The old value becomes the previous one: Set(0, 0.0f) then Set(0, 1.0f) leaves previous 0 and
    // current 1. Writing mCur directly skips this step.
    void Set(size_t i, float v) {
        mPrev[i] = mCur[i];
        mCur[i] = v;
    }

    bool mConnected;
    unsigned int mTypeMask = 0;
    int mPolls = 0;
    std::vector<DeviceScalar> mScalars;
    std::vector<float> mPrev;
    std::vector<float> mCur;
};

// Records what is added and replays it as input recording would.
class FakeRecorder : public IActionRecorder {
public:
    struct Item {
        uint32_t value;
        int bits;
        int channel;
    };
    bool IsReplaying() override { return mReplaying; }
    void AddData(uint32_t value, int bits, int channel) override {
        // While replaying, new data is dropped so the log cannot grow as it is read.
        if (!mReplaying) {
            mLog.push_back({value, bits, channel});
        }
    }
    uint32_t GetData(int bits, int channel) override {
        if (!mReplaying) {
            return 0;
        }
        if (mLog.empty()) {
            // Reading past the end stops the replay.
            mReplaying = false;
            return 0;
        }
        Item it = mLog.front();
        // Reading consumes the log, so a recording can be replayed once.
        mLog.pop_front();
        // A mismatch shows that the reader has lost step with the writer.
        EXPECT_EQ(it.bits, bits);
        EXPECT_EQ(it.channel, channel);
        return it.value;
    }
    int32_t GetSignedData(int bits, int channel) override {
        uint32_t v = GetData(bits, channel);
        // Extends the sign bit: with 8 bits, 0xFF gains the upper 24 ones and becomes -1, while
        // 0x7F stays 127. Full 32-bit values are skipped, since shifting by 32 is undefined.
        if (bits < 32 && (v & (1u << (bits - 1)))) {
            v |= ~((1u << bits) - 1u);
        }
        return static_cast<int32_t>(v);
    }
    void StartReplay() { mReplaying = true; }

    bool mReplaying = false;
    std::deque<Item> mLog;
};
