#pragma once
// A test's own values behind the data access layer: SetInt puts a test
// interface in the identifier's slot (keeping what was there), ClearInt
// takes the value away and, with the slot's last value, the interface.

#include <map>
#include <string>

#include "Database/DAL/DALManager.hpp"
#include "Nokra/bString.hpp"

namespace DALTest {

class Values : public DALInterface {
public:
    explicit Values(int slot, DALInterface *previous) : DALInterface(slot), mPrevious(previous) {}

    bool GetInt(int id, int &out, int, int, int) override {
        auto it = mInts.find(id);
        if (it == mInts.end())
            return false;
        out = it->second;
        return true;
    }
    bool SetInt(int id, int value, int, int, int) override {
        mInts[id] = value;
        return true;
    }
    bool GetFloat(int id, float &out, int, int, int) override {
        auto it = mFloats.find(id);
        if (it == mFloats.end())
            return false;
        out = it->second;
        return true;
    }
    bool GetString(int id, char *buffer, int size, int, int, int) override {
        auto it = mTexts.find(id);
        if (it == mTexts.end() || !buffer || size <= 0)
            return false;
        bStrNCpy(buffer, it->second.c_str(), size);
        buffer[size - 1] = '\0';
        return true;
    }
    bool Empty() const { return mInts.empty() && mFloats.empty() && mTexts.empty(); }

    DALInterface *mPrevious;
    std::map<int, int> mInts;
    std::map<int, float> mFloats;
    std::map<int, std::string> mTexts;
};

inline Values *&SlotValues(int slot) {
    static Values *values[DAL_INTERFACE_TOTAL] = {};
    return values[slot];
}

inline int SlotOf(int id) {
    const int slot = id / DALInterface::mDALEnumInterval;
    return slot >= 0 && slot < DAL_INTERFACE_TOTAL ? slot : -1;
}

inline Values *Install(int id) {
    const int slot = SlotOf(id);
    if (slot < 0)
        return nullptr;
    Values *&v = SlotValues(slot);
    if (!v) {
        v = new Values(slot, gTheDALManager.mInterfaces[slot]);
        gTheDALManager.mInterfaces[slot] = v;
    }
    return v;
}

inline void Uninstall(int slot) {
    Values *&v = SlotValues(slot);
    if (v && v->Empty()) {
        gTheDALManager.mInterfaces[slot] = v->mPrevious;
        delete v;
        v = nullptr;
    }
}

inline void SetInt(int id, int value) {
    if (Values *v = Install(id))
        v->mInts[id] = value;
}

inline void ClearInt(int id) {
    const int slot = SlotOf(id);
    if (slot < 0 || !SlotValues(slot))
        return;
    SlotValues(slot)->mInts.erase(id);
    Uninstall(slot);
}

inline void SetFloat(int id, float value) {
    if (Values *v = Install(id))
        v->mFloats[id] = value;
}

inline void ClearFloat(int id) {
    const int slot = SlotOf(id);
    if (slot < 0 || !SlotValues(slot))
        return;
    SlotValues(slot)->mFloats.erase(id);
    Uninstall(slot);
}

inline void SetString(int id, const char *text) {
    if (Values *v = Install(id))
        v->mTexts[id] = text ? text : "";
}

inline void ClearString(int id) {
    const int slot = SlotOf(id);
    if (slot < 0 || !SlotValues(slot))
        return;
    SlotValues(slot)->mTexts.erase(id);
    Uninstall(slot);
}

} // namespace DALTest

#include "Database/FEStats.hpp"
#include "Database/FEUserProfile.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "Database/DataLogic/UnlockSystem.hpp"
#include "Database/FECareer.hpp"
#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Frontend/MemoryCard/MemcardManager.hpp"

namespace DALTest {

// The one profile of the run (made once, kept for the program).
// The statistics come first, as the front-end manager makes them at start-up.
inline UserProfile &EnsureProfile() {
    FE::Stats::FEStats::CreateInstance();
    if (!UserProfile::spUserProfiles[0])
        UserProfile::Init();
    return *UserProfile::spUserProfiles[0];
}

} // namespace DALTest

namespace DALTest {

// The layer's own interfaces and the profile, as the game starts them.
inline UserProfile &EnsureOptions() {
    if (!gTheDALManager.mInited)
        gTheDALManager.Init();
    UserProfile &profile = EnsureProfile();
    return profile;
}

} // namespace DALTest

namespace DALTest {

// The save files' records as the game registers them: the statistics and
// markers, the profile, the career's records, then the memory-card
// interface's image records.
inline void EnsureMemcard() {
    EnsureOptions();
    FEMarkerManager::Init();
    FE::Career::FECareer::CreateInstance();
    UnlockSystem::Init();
    Qiv::Memcard::MemcardManager::Init();
    if (!Qiv::Memcard::JyxMemcardInterface::sInstance)
        Qiv::Memcard::MemcardManager::spInstance->LoadOvurmcMessages(Localize::eLANGUAGE_ENGLISH);
    Qiv::Memcard::JyxMemcardInterface::RegisterSavables();
}

} // namespace DALTest

#include <memory>

#include "Database/DAL/DALHub.hpp"
#include "Gameplay/Adapters/GIMessageAdapter.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Support/CareerGameDouble.hpp"

namespace DALTest {

// The layer's own event interface for a test: the interfaces as the game
// starts them and, when the test has none, an empty race catalogue (the
// event values answer only with one). Split screen comes from a hub of two
// players (a race day the career stands at, played split screen), online
// from the message adapter's mode, the context from the catalogue's start-up
// race; each is put back when the scope ends.
class EventScope {
public:
    EventScope() {
        if (!gTheDALManager.mInited)
            gTheDALManager.Init();
        if (!GRaceDatabase::mObj) {
            new GRaceDatabase();
            mOwnCatalogue = true;
        }
        mContext = GRaceDatabase::mObj->mStartupRaceContext;
    }
    ~EventScope() {
        TwoPlayerHub(false);
        Online(false);
        GRaceDatabase::mObj->mStartupRaceContext = mContext;
        if (mOwnCatalogue)
            delete GRaceDatabase::mObj;
    }
    EventScope(const EventScope &) = delete;
    EventScope &operator=(const EventScope &) = delete;

    // Two players on the hub, as the hub interface reports them: the career
    // stands at a race day and the hub is told it is split screen.
    void TwoPlayerHub(bool on) {
        if (on && !mCareer) {
            mSplitBefore = DALHub::m_IsSplitScreen;
            mHub = std::make_unique<GHub>(0u);
            mCareer = std::make_unique<GameplayTest::StandAloneCareer>(mHub.get());
            gTheDALManager.SetInt(DALHub::INT_IS_SPLIT_SCREEN, 1, -1, -1, -1);
        } else if (!on && mCareer) {
            DALHub::m_IsSplitScreen = mSplitBefore;
            mCareer.reset();
            mHub.reset();
        }
    }
    void Online(bool on) {
        if (on)
            GIMessageAdapter::Set(GIMessageAdapter::kMode_Online);
        else if (GIMessageAdapter::IsOnlineIntended())
            GIMessageAdapter::Clear();
    }
    void Context(GRace::Context context) { GRaceDatabase::mObj->mStartupRaceContext = context; }

private:
    bool mOwnCatalogue = false;
    GRace::Context mContext = GRace::kRaceContext_QuickRace;
    std::unique_ptr<GHub> mHub;
    std::unique_ptr<GameplayTest::StandAloneCareer> mCareer;
    int mSplitBefore = 0;
};

} // namespace DALTest
