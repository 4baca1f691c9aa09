#pragma once
// The paint flow: pushes the paint screen for the body, the rims or the
// window tint, applies colours, visits the showcase and comes back to the
// same colour, and either carts the chosen paint or drops every preview.

#include "Frontend/MenuScreens/Customize/FeColourChooser.hpp"
#include "Frontend/StateManagers/FEStateManager.hpp"

#include <cstdint>

enum eFEPaintState {
    PAINT_BODY = 0,
    PAINT_WHEELS = 1,
    PAINT_WINDOWS = 2,
    STATE_SHOWCASE = 3,
    STATE_CONFIRM_CANCEL = 4,
    STATE_CHANGES_CANCELLED = 5,
};

class FECustomizePaintStateManager : public FEStateManager {
public:
    static inline FECustomizePaintStateManager *sInstance = nullptr;
    static constexpr const char *kPackageName = "FEPaint.fng";
    static constexpr unsigned kConfirmCancelText = 0xF4680C18u;

    FECustomizePaintStateManager(FEStateManager *parent, eFEPaintState state);
    ~FECustomizePaintStateManager() override;

    void Start() override;
    bool HandleIsGameMode(int mode) override;
    void HandleScreenConstructed() override;
    void HandlePadButton5() override;
    void HandlePadAccept() override;
    void HandlePadBack() override;
    void HandlePadButton4() override;
    void HandleChildFlowDone(int exitPoint) override;
    void HandleShowDialog() override;
    void HandleButtonPressed(unsigned button) override;
    void HandleStateChange() override;

    bool IsChangeMade() const { return mChangeMade; }
    bool IsApplyDisabled() const { return mbApplyPaintButtonDisabled; }
    const FeCust::ColourPartData &GetSavedColour() const { return mColourData; }

private:
    void SetupPaintScreen();

    bool mChangeMade = false;
    bool mInitColourData = false;
    bool mbApplyPaintButtonDisabled = false;
    eFEPaintState mCurrentState;
    FeCust::ColourPartData mColourData{};
    uint32_t mFilterHash = 0;
    uint32_t mGroupHash = 0;
};
