#pragma once
// The career overview ("FECareerOverview.fng"): the career's completion as
// a percentage bar and the kings beaten per discipline. Opened for the
// crown animation, it closes by itself once the animation has played.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

namespace DALCareerCommands {
class CalcCareerProgression;
}

class FECareerOverview : public MenuScreen {
public:
    static constexpr unsigned int kTick = 0xC98356BAu;
    static constexpr unsigned int kIcon = 0x420F6CE7u;
    static constexpr unsigned int kPercent = 0x0D9A2910u;
    static constexpr unsigned int kPercentFormat = 0x5C9D9C7Au;
    static constexpr unsigned int kBar = 0x57E38B94u;
    static constexpr unsigned int kMarker = 0xF54C95ECu;
    static constexpr float kAutoCloseSeconds = 1.45f;
    static inline FECareerOverview *sInstance = nullptr;

    explicit FECareerOverview(ScreenConstructorData *data);
    ~FECareerOverview() override;
    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    void Init(const DALCareerCommands::CalcCareerProgression &progress, bool autoClose);

    float mStartTime = 0.0f;
    bool mDone = false;
    bool mAutoClose = false;
    int mStreamedIconHandle = 0;
};
