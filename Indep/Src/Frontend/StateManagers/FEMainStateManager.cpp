#include "Frontend/StateManagers/FEMainStateManager.hpp"

#include "Frontend/FESound.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/FeMainMenu.hpp"
#include "Frontend/StateManagers/FEHubMapStateManager.hpp"
#include "Frontend/StateManagers/Options/FEOptionsStateManager.hpp"

namespace {

// The career's rows lead to the hub map.
bool OpensTheHubMap(unsigned option) {
    return option == FEOPTION_MEMCARD_CONTINUE_CAREER || option == FEOPTION_MEMCARD_LOAD_CAREER ||
           option == FEOPTION_MEMCARD_NEW_CAREER;
}

} // namespace

void FEMainStateManager::HandleScreenConstructed() {
    FeMainMenu *menu = FeMainMenu::Get();
    if (!menu || menu->GetCurrentLevel())
        return;
    FETreeDataList rows;
    FETreeData::GetChildren(FEOPTION_MAIN_ROOT, &rows);
    menu->AddLevel(&rows);
}

void FEMainStateManager::HandleOptionHighlighted(unsigned option) {
    FeMainMenu *menu = FeMainMenu::Get();
    if (!menu)
        return;
    FETreeDataList children;
    FETreeData::GetChildren(static_cast<eFEStaticTreeOptionId>(option), &children);
    menu->SetPreview(&children);
}

void FEMainStateManager::HandleOptionSelected(unsigned option, ePadButton) {
    if (OpensTheHubMap(option)) {
        PushChildManager(new FEHubMapStateManager(this, 0), STATE_HUB_MAP);
        return;
    }
    // The options run as a child flow on the level the menu has just opened.
    if (option == FEOPTION_OPTIONS) {
        PushChildManager(FEOptionsStateManager::CreateInstance(this, 0), STATE_OPTIONS);
        return;
    }
    // A branch opens as a level; a leaf needs its own flow, and most of the
    // main menu's leaf flows are not built yet.
    FETreeDataList children;
    FETreeData::GetChildren(static_cast<eFEStaticTreeOptionId>(option), &children);
    if (children.IsEmpty())
        FESound::PlayId(21);
}

void FEMainStateManager::HandleChildFlowDone(int exitPoint) {
    if (mCurState == STATE_HUB_MAP && exitPoint == FEHubMapStateManager::kExitToHub)
        Exit(kExitToHub, true);
}
