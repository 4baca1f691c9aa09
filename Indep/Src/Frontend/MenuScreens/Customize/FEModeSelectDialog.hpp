#pragma once
// The race-mode choice ("FE_ModeSelect.fng"): four mode buttons, the drift
// one only usable for a rear-wheel-drive car. The car lot and the customise
// flow read the chosen button.

#include "Database/DAL/DALVehicleCommands.hpp"
#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

#include <cstdint>

class FEModeSelectDialog : public MenuScreen {
public:
    static constexpr unsigned kGripButton = 0x260C2FB0u;
    static constexpr unsigned kDriftButton = 0x213135D7u;
    static constexpr unsigned kDragButton = 0xD223FF01u;
    static constexpr unsigned kSpeedButton = 0xE53C9F6Fu;
    static constexpr unsigned kDriftLock = 0x96D847ABu;
    static constexpr unsigned kTitle = 0x14D27F66u;
    static constexpr unsigned kTitleText = 0x83FA4A66u;

    static inline FEModeSelectDialog *mInstance = nullptr;

    explicit FEModeSelectDialog(ScreenConstructorData *data);
    ~FEModeSelectDialog() override;

    void EnableDriftIcon();
    void DisableDriftIcon();
    void SetCurrentButton(DALVehicleCommands::RaceMode mode);
    // The name hash of the button under the cursor; 0 without one.
    unsigned GetCurrentButton() const;

    FEPackage *mpPackage = nullptr;
};
