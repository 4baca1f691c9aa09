#pragma once
// The event records: for one race at a time, the player's best results
// stored in the career's race records. Three selectors pick the race: the
// track (left and right, with the region as subtitle and a streamed preview
// of the layout), the race mode (the triggers) and the layout (buttons 0
// and 1); each change recomputes the selectors that depend on it and
// refills the statistics table.

#include "Frontend/StateManagers/FEStateManager.hpp"

#include <cstdint>
#include <set>

class GRaceParameters;

class FECareerStatsStateManager : public FEStateManager {
public:
    enum eFECareerStatsState {
        CAREERSTATS_MAIN = 0,
        CAREERSTATS_PURCHASE_DIALOG = 1,
        CAREERSTATS_MODE_DIALOG = 2,
        STATE_SHOWCASE = 3,
        NUM_STATES = 4,
    };
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    // The key of the name "null".
    static constexpr uint32_t kNullKey = 0x90A4D09Au;
    static constexpr unsigned int kTitle = 0xDEB33B6Cu;
    static constexpr unsigned int kToggle1Title = 0xDD0493F6u;
    static constexpr unsigned int kToggle2Title = 0xE5D7AC49u;

    static inline FECareerStatsStateManager *sInstance = nullptr;

    FECareerStatsStateManager(FEStateManager *parent, int mode);
    ~FECareerStatsStateManager() override;

    void Start() override;
    void HandleScreenConstructed() override;
    void HandlePadLeft(unsigned) override;
    void HandlePadRight(unsigned) override;
    void HandleLTrigger() override;
    void HandleRTrigger() override;
    void HandlePadButton0() override;
    void HandlePadButton1() override;
    void HandlePadBack() override;

    void LoadTexturePreview(unsigned hash);
    void ShowTexturePreview(unsigned hash);
    static void TextureLoadedCallback(void *param);

    const char *GetCurrentTrackName() const;
    const char *GetCurrentModeName() const;
    const char *GetCurrentConfigName() const;

    void CreateData();
    void FilterForTrack();
    void FilterForRaceType();
    void FilterForConfig();
    void SetupStats();

    uint32_t GetCurrentTrack() const;
    int GetCurrentRaceType() const;
    uint32_t GetCurrentConfig() const;
    uint32_t GetCurrentRace() const { return mCurrentRace; }
    const std::set<uint32_t> &GetTrackSet() const { return mTrackSet; }
    const std::set<int> &GetRaceTypeSet() const { return mRaceTypeSet; }
    const std::set<uint32_t> &GetConfigSet() const { return mConfigSet; }
    uint32_t GetLoadingPreview() const { return mLoadingPreview; }
    uint32_t GetLoadedPreview() const { return mLoadedPreview; }
    uint32_t GetDesiredLoadingPreview() const { return mDesiredLoadingPreview; }

    // Whether the event records list the race.
    static bool IsListed(const GRaceParameters *race);

private:
    enum eSelector { kTrack, kRaceType, kConfig };
    void Step(eSelector which, bool next);
    void PrintTrack();
    void PrintMode();
    void PrintConfig();

    uint32_t mLoadingPreview = kNone;
    uint32_t mLoadedPreview = kNone;
    uint32_t mDesiredLoadingPreview = kNone;
    std::set<uint32_t> mRaceSet;
    std::set<uint32_t> mTrackSet;
    std::set<uint32_t> mConfigSet;
    std::set<int> mRaceTypeSet;
    uint32_t mCurrentRace = 0;
    int mCurrentTrack = 0;
    int mCurrentRaceType = 0;
    int mCurrentRaceConfig = 0;
};
