#pragma once
// The player's gameplay statistics: 44 values, one per statistics key, kept
// in one table for the whole program and saved in the profile file. Code
// changes them through short-lived requests (GStats) that apply set or add
// operations and are executed; a listener hears when a request completes.

#include <cstdint>
#include <utility>
#include <vector>

#include "Frontend/MemoryCard/MemcardSavable.hpp"
#include "Gameplay/StatVars.hpp"
#include "UCOM/UCOM.hpp"
#include "UTL/UTLListable.hpp"

class GStatsImpl;

enum StatOp { SOP_SET = 0, SOP_MAX = 1, SOP_MIN = 2, SOP_ADD = 3 };

class GStatsListener {
public:
    virtual ~GStatsListener() {}
    virtual void OnSetComplete(const GStatsImpl *) {}
    virtual void OnGetComplete(const GStatsImpl *) {}
    virtual void OnAllComplete(const GStatsImpl *) {}
};

// What a statistics retriever reports back.
class IStatsRetrieverListener {
public:
    virtual ~IStatsRetrieverListener() {}
    virtual void OnRetrieveSuccess() = 0;
    virtual void OnRetrieveFail() = 0;
    virtual void OnRetrieveComplete() = 0;
};

class GStatsImpl : public IStatsRetrieverListener {
public:
    class SavableStats : public Qiv::Memcard::IMemcardSavable {
    public:
        static constexpr int kNumStats = StatVars::NUM_LOCAL_KEYS;
        // Registers as "GStatsImpl::SavableStats" in the profile file.
        SavableStats();
        void SaveData(int) override;
        bool LoadData(int) override;
        void DefaultData(int) override;

        static float mStats[kNumStats];
    };

    typedef std::pair<int32_t, float> Stat;

    GStatsImpl(GStatsListener *listener, int getCapacity, int setCapacity);
    ~GStatsImpl() override;

    void AddRef() { ++mRefCount; }
    // Drops a reference; the last one destroys the request.
    void Release();
    // Keys below 0 name no table entry (-1 is ignored) and keys past the
    // table are ignored too; the others change the table at once.
    void UpdateStat(int key, float value, StatOp op);
    void Execute();
    void SetComplete();
    void GetComplete();
    void CheckComplete();
    void OnRetrieveSuccess() override;
    void OnRetrieveFail() override;
    void OnRetrieveComplete() override;

    GStatsListener *mGsl;
    int32_t mRefCount = 1;
    bool mDirty = false;
    bool mSetComplete = false;
    bool mGetComplete = false;
    std::vector<Stat> mGets;
    std::vector<Stat> mSets;
    std::vector<int32_t> mRGetKeys;

    static SavableStats mSavableStats;
};

// A request: a handle on a reference-counted implementation.
class GStats {
public:
    explicit GStats(GStatsListener *listener = nullptr, int getCapacity = 0, int setCapacity = 0);
    ~GStats();
    GStats(const GStats &) = delete;
    GStats &operator=(const GStats &) = delete;

    void SetStat(int key, float value) { mImpl->UpdateStat(key, value, SOP_SET); }
    void AddStat(int key, float value) { mImpl->UpdateStat(key, value, SOP_ADD); }
    void Execute() { mImpl->Execute(); }
    GStatsImpl *GetImpl() const { return mImpl; }

private:
    GStatsImpl *mImpl;
};

// Career statistics providers, told when to bring their figures up to date.
// At most five exist at once.
class IGameplayStats : public UCOM::IUnknown, public UTL::Listable<IGameplayStats, 5> {
public:
    enum StatsUpdateType { kUpdateRaceStart = 0, kUpdatePostRace = 1, kUpdatePostHubEvent = 2 };
    UCOM_DECLARE_INTERFACE(IGameplayStats)
    explicit IGameplayStats(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    virtual void UpdateStats(StatsUpdateType type) = 0;
};
