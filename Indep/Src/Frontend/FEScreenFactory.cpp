// Generated from the front end's design tables by a table extraction script;
// do not edit by hand. The tests check it against the known values.
// The screen factory: each package name with the function that builds its screen.

#include "Frontend/FEAnyMovieScreen.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEPackageData.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Ingame/FEpkg_MU_Keyboard.hpp"
#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"
#include "Frontend/MenuScreens/Common/FEStatsScreen.hpp"
#include "Frontend/MenuScreens/ControllerUnplugged.hpp"
#include "Frontend/MenuScreens/Customize/FEBlueprintSummary.hpp"
#include "Frontend/MenuScreens/Customize/FECarLot.hpp"
#include "Frontend/MenuScreens/Customize/FECarsBlueprints.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizationMenu.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizePaint.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizePartList.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizeRepairDialog.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizeTuning.hpp"
#include "Frontend/MenuScreens/Customize/FEDyno.hpp"
#include "Frontend/MenuScreens/Customize/FE_Autosculpt.hpp"
#include "Frontend/MenuScreens/Customize/FeDebugCarCustomizeScreen.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Frontend/MenuScreens/Customize/FeMyCarsManager.hpp"
#include "Frontend/MenuScreens/Customize/FeShowcase.hpp"
#include "Frontend/MenuScreens/Customize/FeVinylColourChooser.hpp"
#include "Frontend/MenuScreens/Customize/FeVinylLayerManagement.hpp"
#include "Frontend/MenuScreens/Customize/FeVinylSelection.hpp"
#include "Frontend/MenuScreens/Customize/FeVinylTransform.hpp"
#include "Frontend/MenuScreens/Customize/FeVisualPaint.hpp"
#include "Frontend/MenuScreens/Customize/FeVisualWindowTint.hpp"
#include "Frontend/MenuScreens/Customize/FEModeSelectDialog.hpp"
#include "Frontend/MenuScreens/Ingame/FETutorialIntro.hpp"
#include "Frontend/MenuScreens/Ingame/FETutorialPost.hpp"
#include "Frontend/MenuScreens/Ingame/FETutorialTry.hpp"
#include "Frontend/MenuScreens/FeCodeEntryScreen.hpp"
#include "Frontend/MenuScreens/Options/FeCreditsScreen.hpp"
#include "Frontend/MenuScreens/Options/FeJukeboxScreen.hpp"
#include "Frontend/MenuScreens/FeMainMenu.hpp"
#include "Frontend/MenuScreens/FePressStart.hpp"
#include "Frontend/MenuScreens/Career/FECareerOverview.hpp"
#include "Frontend/MenuScreens/Ingame/FEEventMatchup.hpp"
#include "Frontend/MenuScreens/HubMap/FEHubBackdrop.hpp"
#include "Frontend/MenuScreens/Hub/FEHubChallengeCarRewardScreen.hpp"
#include "Frontend/MenuScreens/Hub/FEHubMapCarSelect.hpp"
#include "Frontend/MenuScreens/HubMap/FEHubNotEligible.hpp"
#include "Frontend/MenuScreens/Hub/FEHubProgress.hpp"
#include "Frontend/MenuScreens/Hub/FEHubScreen.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapScreen.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapTreeMenu.hpp"
#include "Frontend/MenuScreens/Career/FEMarkerManagement.hpp"
#include "Frontend/MenuScreens/Hub/FEMarkerSelectionScreen.hpp"
#include "Frontend/MenuScreens/Hub/FESSHubWinDialog.hpp"
#include "Frontend/MenuScreens/Career/FEShowdownKing.hpp"
#include "Frontend/MenuScreens/Career/FEShowdownKingReward.hpp"
#include "Frontend/MenuScreens/Hub/FeFESdominate.hpp"
#include "Frontend/MenuScreens/Hub/FeForcedCarRepairScreen.hpp"
#include "Frontend/MenuScreens/Ingame/FENISFlasher.hpp"
#include "Frontend/MenuScreens/Ingame/FEPostRaceMultiClass.hpp"
#include "Frontend/MenuScreens/Ingame/FEPostRacePractice.hpp"
#include "Frontend/MenuScreens/Ingame/FEPostRaceRewards.hpp"
#include "Frontend/MenuScreens/Ingame/FEPostRaceRewardsSplit.hpp"
#include "Frontend/MenuScreens/Ingame/FESpectatorOverlay.hpp"
#include "Frontend/MenuScreens/Ingame/FESubtitler.hpp"
#include "Frontend/MenuScreens/Ingame/FETotaledOverlay.hpp"
#include "Frontend/MenuScreens/Ingame/FeChyron.hpp"
#include "Frontend/MenuScreens/Ingame/FeDamageDialog.hpp"
#include "Frontend/MenuScreens/Ingame/FeMusicChyron.hpp"
#include "Frontend/MenuScreens/Ingame/FePauseMain.hpp"
#include "Frontend/MenuScreens/Ingame/FePhotoModeMenuScreen.hpp"
#include "Frontend/MenuScreens/Ingame/FePostRaceResults.hpp"
#include "Frontend/MenuScreens/Ingame/FePostRaceStats.hpp"
#include "Frontend/MenuScreens/Ingame/FeSaveShadowDialog.hpp"
#include "Frontend/MenuScreens/Ingame/PlayerList.hpp"
#include "Frontend/MenuScreens/LanguageSelectScreen.hpp"
#include "Frontend/MenuScreens/Loading/FEBlackScreen.hpp"
#include "Frontend/MenuScreens/Loading/FELoadingControllerScreen.hpp"
#include "Frontend/MenuScreens/Loading/FELoadingScreen.hpp"
#include "Frontend/MenuScreens/Loading/FELoadingTips.hpp"
#include "Frontend/MenuScreens/Options/FeControllerConfigPsx2.hpp"
#include "Frontend/MenuScreens/Options/FePCControlsDialog.hpp"
#include "Frontend/MenuScreens/Options/FePCOptions.hpp"
#include "Frontend/MenuScreens/RaceDay/FERaceDayEventManageScreen.hpp"
#include "Frontend/MenuScreens/RaceDay/FERaceDayManageScreen.hpp"
#include "Frontend/MenuScreens/RaceDay/FERaceDayMoreInfoScreen.hpp"
#include "Frontend/MenuScreens/RaceDay/FERaceDaySettingsScreen.hpp"
#include "Frontend/MenuScreens/SplashScreen.hpp"
#include "Frontend/StateManagers/FEGameModes.hpp"

#include <new>

namespace {

template <class T> MenuScreen *Create(ScreenConstructorData *data) {
    return new T(data);
}

// Screens built in storage their classes keep.
template <class T> MenuScreen *CreateInPlace(ScreenConstructorData *data, unsigned char *storage) {
    static_assert(sizeof(T) <= FeChyron::kScreenBytes);
    return new (storage) T(data);
}

MenuScreen *CreateFeMusicChyron(ScreenConstructorData *data) {
    return CreateInPlace<FeMusicChyron>(data, FeMusicChyron::MusicChyronScreenPtr);
}

MenuScreen *CreateFeChyron(ScreenConstructorData *data) {
    return CreateInPlace<FeChyron>(data, FeChyron::ChyronScreenPtr);
}

// The loading screens are built in storage reserved at start-up, so a
// load allocates no screen.
MenuScreen *CreateLoadingTips(ScreenConstructorData *data) {
    LoadingTips::InitLoadingTipsScreen();
    return new (LoadingTips::mLoadingTipsScreenPtr) LoadingTips(data);
}

MenuScreen *CreateLoadingScreen(ScreenConstructorData *data) {
    LoadingScreen::InitLoadingScreen();
    return new (LoadingScreen::mLoadingScreenPtr) LoadingScreen(data);
}

MenuScreen *CreateLoadingControllerScreen(ScreenConstructorData *data) {
    LoadingControllerScreen::InitLoadingControllerScreen();
    auto *screen = new (LoadingControllerScreen::mLoadingControllerScreenPtr) LoadingControllerScreen(data);
    return static_cast<LoadingScreenBase *>(screen);
}

MenuScreen *CreatePaint(ScreenConstructorData *data) {
    FEManager *root = FEManager::mInstance;
    if (!root)
        return nullptr;
    if (root->IsGameMode(FE_GAME_MODE_COLOUR_CHOOSER_PAINT))
        return new FECustomizePaint(data, 115, 114);
    if (root->IsGameMode(FE_GAME_MODE_COLOUR_CHOOSER_RIM_PAINT))
        return new FECustomizePaint(data, 155, 154);
    if (root->IsGameMode(FE_GAME_MODE_COLOUR_CHOOSER_WINDOW_TINT))
        return new FECustomizePaint(data, 115, 162);
    if (root->IsGameMode(FE_GAME_MODE_COLOUR_CHOOSER_VINYLS))
        return new FeVinylColourChooser(data);
    return nullptr;
}

MenuScreen *CreateColourChooser(ScreenConstructorData *data) {
    FEManager *root = FEManager::mInstance;
    if (!root)
        return nullptr;
    if (root->IsGameMode(FE_GAME_MODE_COLOUR_CHOOSER_VINYLS))
        return new FeVinylColourChooser(data);
    if (root->IsGameMode(FE_GAME_MODE_COLOUR_CHOOSER_PAINT))
        return new FeVisualPaint(data, 115, 114);
    if (root->IsGameMode(FE_GAME_MODE_COLOUR_CHOOSER_RIM_PAINT))
        return new FeVisualPaint(data, 155, 154);
    if (root->IsGameMode(FE_GAME_MODE_COLOUR_CHOOSER_WINDOW_TINT))
        return new FeVisualPaint(data, 115, 114);
    return nullptr;
}

MenuScreen *CreateBlackScreen(ScreenConstructorData *data) {
    if (data->Arg == 1)
        return new FeBlackScreen(data);
    return new MenuScreen(data);
}

} // namespace

const ScreenFactoryDatum ScreenFactoryData[FEPackageData::NUM_SCREEN_FACTORY_ROWS] = {
    {"FeMainMenu.fng", Create<FeMainMenu>},
    {"FeMainMenu_Sub.fng", Create<FeMainMenu>},
    {"FEMarkerSelection.fng", Create<FeMarkerSelectionScreen>},
    {"FE_SelectRewardCar.fng", Create<FEHubChallengeCarRewardScreen>},
    {"FESdominate.fng", Create<FeFESdominate>},
    {"FEHubForcedCarRepair.fng", Create<FeForcedCarRepairScreen>},
    {"FEHubOnline.fng", Create<FEHubScreen>},
    {"FESSHubWinDialog.fng", Create<FESSHubWinDialog>},
    {"FEHubProgress.fng", Create<FEHubProgress>},
    {"FEHubMap.fng", Create<FEMapScreen>},
    {"FEHubTree.fng", Create<FEMapTreeMenu>},
    {"FEHubNotEligible.fng", Create<FEHubNotEligible>},
    {"Car_Select.fng", Create<FEHubMapCarSelect>},
    {"FECareerOverview.fng", Create<FECareerOverview>},
    {"FEMarkerManagement.fng", Create<FEMarkerManagement>},
    {"FEKingFlow.fng", Create<FEShowdownKing>},
    {"FEKingFlowRewards.fng", Create<FEShowdownKingReward>},
    {"FERaceDayHubMap.fng", Create<FEMapScreen>},
    {"FeEventRecords.fng", Create<FEStatsScreen>},
    {"FeEventMatchup.fng", Create<FEEventMatchup>},
    {"FEHubBackdrop.fng", Create<FEHubBackdrop>},
    {"FePauseMain.fng", Create<FePauseMain>},
    {"FePauseOptionsMain.fng", Create<FeMainMenu>},
    {"Credits.fng", Create<FeCreditsScreen>},
    {"FePCOptions.fng", Create<FePCOptions>},
    {"FeControllerConfig_PC_ReMap_Dialog.fng", Create<FePCControlsDialog>},
    {"HUD_SingleRace.fng", nullptr},
    {"HUD_SingleRaceDrag.fng", nullptr},
    {"ControllerUnplugged.fng", Create<ControllerUnplugged>},
    {"FECarsBlueprints.fng", Create<FECarsBlueprints>},
    {"FECustomizationMenu.fng", Create<FECustomizationMenu>},
    {"FeCustomizePart_LIST.fng", Create<FECustomizePartList>},
    {"FeCustomization_TUNING.fng", Create<FECustomizeTuning>},
    {"FeGarageRepairDialog.fng", Create<FECustomizeRepairDialog>},
    {"FeBlueprint_Summary.fng", Create<FEBlueprintSummary>},
    {"FEDyno.fng", Create<FEDyno>},
    {"FE_Autosculpt.fng", Create<FE_Autosculpt>},
    {"FeVisualWindowTint.fng", Create<FeVisualWindowTint>},
    {"UI_DebugCarCustomize.fng", Create<FeDebugCarCustomizeScreen>},
    {"FeMyCarsManager.fng", Create<FeMyCarsManager>},
    {"FeShowcase.fng", Create<FeShowcase>},
    {"FeVinylsLayerList.fng", Create<FeVinylLayerManagement>},
    {"FeVinylSelect.fng", Create<FeVinylSelection>},
    {"FeColourChooser.fng", CreateColourChooser},
    {"FeVinylModify.fng", Create<FeVinylTransform>},
    {"FePaint.fng", CreatePaint},
    {"FEJukebox.fng", Create<FeJukeboxScreen>},
    {"FeControllerConfig.fng", Create<FeControllerConfigPsx2>},
    {"HUD_NISflashers.fng", Create<FENISFlasher>},
    {"trackStreamerLoading.fng", Create<MenuScreen>},
    {"FePressStart.fng", Create<FePressStart>},
    {"Tutorial_Try.fng", Create<FETutorialTry>},
    {"Tutorial_Intro.fng", Create<FETutorialIntro>},
    {"TutorialEndstate.fng", Create<FETutorialPost>},
    {"FeGarageMain.fng", Create<FeGarageMain>},
    {"DiscError.fng", nullptr},
    {"FeDialog.fng", Create<FEDialogScreen>},
    {"Qiv_Tunq.fng", CreateFeMusicChyron},
    {"Chyron_IG.fng", CreateFeMusicChyron},
    {"InGameDialog.fng", nullptr},
    {"Keyboard.fng", Create<FEKeyboard>},
    {"Keyboard_PS3.fng", Create<FEKeyboard>},
    {"FeComingSoonM2.fng", Create<MenuScreen>},
    {"FePhotoMode.fng", Create<FePhotoModeMenuScreen>},
    {"FeComingSoonM3.fng", Create<MenuScreen>},
    {"FEAnyMovie.fng", Create<FEAnyMovieScreen>},
    {"FESubtitler.fng", Create<FESubtitler>},
    {"FE_ModeSelect.fng", Create<FEModeSelectDialog>},
    {"FECarLot.fng", Create<FECarLot>},
    {"FeChyron.fng", CreateFeChyron},
    {"FE_CodeEntry.fng", Create<FeCodeEntryScreen>},
    {"FeBlackScreen.fng", CreateBlackScreen},
    {"FeBackdrop.fng", Create<MenuScreen>},
    {"LS_Splash.fng", Create<SplashScreen>},
    {"WS_LS_Splash.fng", Create<SplashScreen>},
    {"Splash.fng", Create<SplashScreen>},
    {"DEMO_PSA.fng", Create<MenuScreen>},
    {"FePSA.fng", Create<MenuScreen>},
    {"Loading_Tips.fng", CreateLoadingTips},
    {"loading_boot.fng", nullptr},
    {"loading_boot_2.fng", nullptr},
    {"loading_boot_3.fng", nullptr},
    {"loading_boot_4.fng", nullptr},
    {"LS_LangSelect.fng", Create<LanguageSelectScreen>},
    {"Loading.fng", CreateLoadingScreen},
    {"Autosave_Overlay.fng", nullptr},
    {"Loading_Controller.fng", CreateLoadingControllerScreen},
    {"FEICEGradient.fng", Create<MenuScreen>},
    {"FePostRaceResults.fng", Create<FePostRaceResults>},
    {"FePostRaceStats.fng", Create<FePostRaceStats>},
    {"FePostRaceRewards.fng", Create<FEPostRaceRewards>},
    {"FePostRaceRewards_Split.fng", Create<FEPostRaceRewardsSplit>},
    {"SpectatorOverlay.fng", Create<FESpectatorOverlay>},
    {"TotaledOverlay.fng", Create<FETotaledOverlay>},
    {"FePostRacePlayerList.fng", Create<PlayerList>},
    {"FePracticeMenu.fng", Create<FEPostRacePractice>},
    {"FePostRaceMultiClass.fng", Create<FEPostRaceMultiClass>},
    {"FePostRaceMultiClass.fng", Create<FEPostRaceMultiClass>},
    {"FeSaveShadowDialog.fng", Create<FeSaveShadowDialog>},
    {"FeDamageDialog.fng", Create<FeDamageDialog>},
    {"FE_RaceDayEventSettings_New.fng", Create<FERaceDaySettingsScreen>},
    {"FE_ShareRaceDayPreview.fng", Create<FERaceDayMoreInfoScreen>},
    {"FE_RaceDayCreation.fng", Create<FERaceDayManageScreen>},
    {"FE_RaceDayDefineEvents_NEW.fng", Create<FERaceDayEventManageScreen>},
};
