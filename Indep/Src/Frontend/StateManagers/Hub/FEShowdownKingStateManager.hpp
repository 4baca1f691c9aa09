#pragma once
// A king hub's flow: its introduction over the king's streamed background
// picture, on to the hub's car selection; after the king is beaten the
// reward, and after the last king the closing movie.

#include "Database/DAL/DALHubCommands.hpp"
#include "Frontend/StateManagers/FEStateManager.hpp"

class FEShowdownKingStateManager : public FEStateManager {
public:
    enum eState {
        STATE_INTRO = 0,
        STATE_REWARD = 1,
        STATE_WAITING_FOR_TEXTURE = 2,
        STATE_CAR_SELECT = 3,
        STATE_MOVIE = 4
    };
    static constexpr int kEntryReward = 2;
    static inline FEShowdownKingStateManager *sInstance = nullptr;
    // The streamed background picture, 0 when none.
    static inline unsigned int sDynamicTexture = 0;

    FEShowdownKingStateManager(FEStateManager *parent, int entryPoint, unsigned int hubKey);
    ~FEShowdownKingStateManager() override;

    void Start() override;
    void HandleScreenConstructed() override;
    void HandlePadAccept() override;
    void HandlePadBack() override;
    void HandleChildFlowDone(int result) override;
    static void TextureLoaded(void *flow);

    unsigned int mHubKey;
    DALHubCommands::GetKingHubData mKingHubData;

private:
    static void Unload(unsigned int texture);
};
