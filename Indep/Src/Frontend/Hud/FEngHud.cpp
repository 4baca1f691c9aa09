#include "Frontend/Hud/FEngHud.hpp"

#include "Frontend/Hud/HudResourceManager.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "generated/Events/EFlasherGeneric.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/FEOptions.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Input/ActionQueue.hpp"
#include "Input/ActionID.hpp"
#include "Input/ISteeringWheel.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "generated/Events/EPause.hpp"

bool FEngHud::sShouldCreateHUD = true;
bool FEngHud::mIsPreStaging = false;
bool FEngHud::mIsPostStaging = false;
int FEngHud::sCountdownResets = 0;

void FEngHud::ShowFlasher(unsigned int textHash, unsigned int script, MESSAGE_PRIORITY priority,
                          const IPlayer *player, bool loop) {
    ShowFlasher(Localize::GetLocalizedString(textHash), script, priority, player, loop);
}

void FEngHud::ShowFlasher(const char *text, unsigned int script, MESSAGE_PRIORITY priority,
                          const IPlayer *player, bool loop) {
    if (!player || !player->IsLocal())
        return;
    EFlasherGeneric::Create(player->GetSettingsIndex(), text, 0, static_cast<int>(script),
                            loop ? MESSAGE_MODE_LOOP : MESSAGE_MODE_ONE_OFF, MESSAGE_PLACEMENT_PRIMARY,
                            priority);
}

FEngHud::FEngHud(ePlayerHudType type, const char *package, IPlayer *player, int playerNumber)
    : UCOM::Object(1), IHud(this), mType(type), mPackage(package), mPlayer(player),
      mPlayerNumber(playerNumber) {}

FEngHud::~FEngHud() {
    delete mActionQ;
}

namespace {

// The actions the display answers; the others in its configuration are the menus'.
bool IsHudAction(int id) {
    switch (id) {
    case HUDACTION_PAUSEREQUEST:
    case HUDACTION_ENGAGE_EVENT:
    case HUDACTION_VOIPACTIVATION:
    case HUDACTION_VOIPDEACTIVATION:
    case HUDACTION_TOGGLE_LEADERBOARD:
    case HUDACTION_TOGGLE_MINIMAP:
    case HUDACTION_TOGGLE_BESTLINE:
    case HUDACTION_TOGGLE_ARROWS:
        return true;
    default:
        return false;
    }
}

} // namespace

void FEngHud::Update(IPlayer *player, float dT) {
    (void)dT;
    JoyHandle(player);
}

void FEngHud::JoyHandle(IPlayer *player) {
    PlayerSettings *settings = player ? player->GetSettings() : nullptr;
    const int port = settings ? player->GetControllerPort() : -1;
    bool wheel = false;
    if (settings)
        if (ISteeringWheel *device = player->GetSteeringDevice())
            wheel = device->IsConnected();
    const unsigned config = settings ? settings->GetControllerAttribs(PlayerSettings::CA_HUD, wheel) : 0;
    if (!mActionQ)
        mActionQ = new ActionQueue(port, config, "FEngHud", false);
    if (mActionQ->GetPort() != port)
        mActionQ->SetPort(port);
    mActionQ->SetConfig(config, "FEngHud");
    // The display's configuration also carries the menus' actions on the
    // same buttons: the first action of the display's own is handled.
    while (!mActionQ->IsEmpty() && IsHudVisible()) {
        const int id = mActionQ->GetAction().ID();
        mActionQ->PopAction();
        if (!IsHudAction(id))
            continue;
        if (id == HUDACTION_PAUSEREQUEST) {
            int online = 0;
            gTheDALManager.GetInt(INT_EVENT_IS_ONLINE, online, -1, -1, -1);
            // Online, no pause while the hurry-up timer runs.
            if (online == 0 || !GRaceStatus::fObj || !GRaceStatus::fObj->mHurryUpTimer.IsRunning())
                EPause::Create(mPlayerNumber, false);
        }
        break;
    }
    while (!mActionQ->IsEmpty())
        mActionQ->PopAction();
}

const char *HudResourceManager::GetHudFengName(ePlayerHudType type) {
    switch (type) {
    case PHT_STANDARD:
        return "HUD_SingleRace.fng";
    case PHT_DRAG:
        return "HUD_SingleRaceDrag.fng";
    case PHT_SPLIT1:
    case PHT_DRAG_SPLIT1:
        return "HUD_Player1.fng";
    case PHT_SPLIT2:
    case PHT_DRAG_SPLIT2:
        return "HUD_Player2.fng";
    default:
        return nullptr;
    }
}
