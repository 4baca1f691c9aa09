// The customise flow while one blueprint is being customised: the menu tree
// and its look-ahead, the part lists and their purchases into the cart, the
// vinyl states and the child flows of the menu.

#include "Frontend/StateManagers/Customize/FECustomizeStateManager.hpp"

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribInstance.hpp"
#include "Database/DAL/DALManager.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenu.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizationMenu.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizePartList.hpp"
#include "Frontend/MenuScreens/Customize/FeLayerManagement.hpp"
#include "Frontend/MenuScreens/Customize/FeVinylColourChooser.hpp"
#include "Frontend/MenuScreens/Customize/FeVinylSelection.hpp"
#include "Frontend/MenuScreens/Customize/FeVinylTransform.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/AutosculptSelectablePart.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/ISelectablePart.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/PaintSelectablePart.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/VinylCommandInvoker.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/VinylSelectablePart.hpp"
#include "Frontend/StateManagers/Customize/FEAutosculptStateManager.hpp"
#include "Frontend/StateManagers/Customize/FECustomizePaintStateManager.hpp"
#include "Frontend/StateManagers/Customize/FECustomizeTuningStateManager.hpp"
#include "Frontend/StateManagers/FEPhotoModeStateManager.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bPtr32.hpp"
#include "World/CarPart.hpp"
#include "World/RideInfo.hpp"

#include <cstring>

using namespace DALVehicleCommands;

namespace {

constexpr const char *kMenuScreen = "FECustomizationMenu.fng";
// The part lists share this one screen. The state passed along with it tells
// HandleScreenConstructedPartList which parts to fill in.
constexpr const char *kPartListScreen = "FECustomizePart_LIST.fng";
constexpr const char *kLayerListScreen = "FEVinylsLayerList.fng";
constexpr const char *kVinylSelectScreen = "FEVinylSelect.fng";
constexpr const char *kVinylColourScreen = "FEPaint.fng";
constexpr const char *kVinylTransformScreen = "FeVinylModify.fng";

// A row is found by state and option together, so the same option may show different panels in
// different menus. The children flag asks for the option's submenu to be previewed as well.
struct LookAheadRow {
    int state;
    int option;
    const char *texture;
    unsigned text;
    bool children;
};
const LookAheadRow kLookAhead[] = {
#include "Frontend/StateManagers/Customize/FECustomizeLookAhead.inc"
};

// Describes how one part list state fills the shared screen and where the camera looks. cameraSlot
// is ignored when allWheelsCamera is set.
struct PartListRow {
    int state;
    CAR_SLOT_ID slot;
    CAR_SLOT_ID secondSlot;
    bool autosculpt;
    bool autosculptFlag;
    CAR_SLOT_ID cameraSlot;
    bool allWheelsCamera;
};
const PartListRow kPartLists[] = {
#include "Frontend/StateManagers/Customize/FECustomizePartLists.inc"
};

// Gives a car, known by the hash of its name, a menu root of its own. Cars without a row get their
// root from whether they have roof scoops.
struct MenuRootRow {
    uint32_t carNameHash;
    int root;
};
const MenuRootRow kMenuRoots[] = {
#include "Frontend/StateManagers/Customize/FECustomizeMenuRoots.inc"
};

// The frontend collection's camera table: a slot name and a camera key in
// the third word of each entry.
constexpr uint32_t kCameraCollection = 0x38FE7948u;
constexpr uint32_t kCameraTable = 0xEA629B12u;
struct CameraEntry {
    bPtr32<const char> mSlotName;
    // Holds the place of the second word so that mCameraKey stays on the third. The struct is
    // filled straight from the attribute data, so its fields must not be moved or resized.
    uint32_t mUnused;
    uint32_t mCameraKey;
};

constexpr uint32_t kKitEntries = 0x3EF64943u;
constexpr unsigned kHandlingPackageLabel = 0xFE8F9B0Du;
// Indexed directly by the car's mode, so the order must follow the mode values. The entry at index
// 0 is the label that is being searched for, so a mode of 0 leaves the list unchanged.
constexpr unsigned kHandlingLabels[4] = {kHandlingPackageLabel, 0xE92EEDFCu, 0x86D4D5DFu, 0xC25C2110u};

// Returns a pointer into the static table, or null for a state without a row; the caller then
// leaves the camera alone.
const PartListRow *PartListOf(int state) {
    for (const PartListRow &row : kPartLists)
        if (row.state == state)
            return &row;
    return nullptr;
}

// The range relies on the enumerators from engine parts to seats staying together. The two quick
// package states are tested by name.
bool IsPartListState(int state) {
    return state == CUSTSTATE_QUICK_POWER_PACKAGES || state == CUSTSTATE_QUICK_HANDLING_PACKAGES ||
           (state >= CUSTSTATE_ENGINE_PARTS && state <= CUSTSTATE_SEATS);
}

} // namespace

FEAnimMenu *FECustomizeStateManager::Menu() {
    // The package data learns its screen only after the screen is
    // constructed, so the menu's own pointer names it from its constructor on.
    return FECustomizationMenu::mInstance;
}

// The table is asked first and the first row that matches the car's name hash wins. The cast is
// needed because HasRoofScoops is not const, though it changes no member of this object.
int FECustomizeStateManager::GetMenuRootOption() const {
    for (const MenuRootRow &row : kMenuRoots)
        if (row.carNameHash == mCarInfo.carNameHash)
            return row.root;
    return const_cast<FECustomizeStateManager *>(this)->HasRoofScoops() ? FEOPTION_CUST_ROOT
                                                                        : FEOPTION_CUST_EXOTIC_ROOT;
}

// Builds the list of roof scoop parts for the tuning car just to learn whether it is empty, then
// frees it. Without a tuning car the list is asked for with car type 0.
bool FECustomizeStateManager::HasRoofScoops() {
    const FECarRecord *car = gCarCustomizeManager.TuningCar;
    bTList<ISelectablePart> list;
    AutosculptSelectablePart::GetPartsList(CARSLOTID_ROOFSCOOP, list, 0, car ? car->GetType() : 0, false,
                                           CARSLOTID_NUM);
    // The answer must be taken before the loop, which empties the list. The parts were allocated
    // for this list, so leaving them in it would leak them.
    const bool any = !list.IsEmpty();
    while (ISelectablePart *part = list.RemoveHead())
        delete part;
    return any;
}

bool FECustomizeStateManager::HasPaintParts(CAR_SLOT_ID slot) {
    bTList<PaintSelectablePart> list;
    PaintSelectablePart::GetPartsList(slot, list);
    // Read before the elements are deleted, since the list is empty afterwards.
    const bool any = !list.IsEmpty();
    list.DeleteAllElements();
    return any;
}

// Tells whether the body counts as stock, which blocks the exhaust tips. A body in the cart comes
// first, as it will replace the installed one; next comes the kit recorded for the blueprint being
// customised, and last the kit's front-end data.
bool FECustomizeStateManager::HasStockBody() {
    if (ShoppingCartItem *item = ShoppingCart::sCarts[PLAYER_1].IsPartTypeInCart(CARSLOTID_BODY)) {
        ISelectablePart *part = item->GetBuyingPart();
        // A cart item with no buying part counts as a stock body.
        return !part || part->GetIsStock();
    }
    const FECustomizationRecord *record = gCarCustomizeManager.GetTuningCarRecord();
    uint32_t type = KIT_TYPE_STOCK;
    uint32_t number = 0;
    // A car without a record, or a blueprint without an installed kit, is taken to have its stock
    // body.
    if (!record || !record->GetInstalledBodykit(CustomisedBlueprint(), type, number))
        return true;
    if (type == KIT_TYPE_STOCK)
        return true;
    // The kit's front-end entry says whether it counts as stock.
    const Attrib::Class *kits = Attrib::Database::sThis
                                    ? Attrib::Database::sThis->GetClass(Attrib::StringHash32("car_kit"))
                                    : nullptr;
    if (!kits)
        return false;
    bool found = false;
    bool stock = false;
    // The callback returns nothing and so cannot end the walk; instead the found flag makes the
    // remaining calls return at once. The first collection with the wanted kit type decides, and
    // if it has no front-end data the answer stays false.
    kits->ForEachCollection([&](Attrib::Key, const Attrib::Collection *c) {
        if (found)
            return;
        const Attrib::Instance kit(c, 0);
        const auto *layout = static_cast<const uint8_t *>(kit.GetLayoutPointer());
        uint32_t kitType = 0;
        if (!layout)
            return;
        // The kit type is read from byte 12 of the raw layout, so this offset must agree with the
        // car_kit class. Copying the bytes avoids reading an integer through a byte pointer that
        // may not be aligned for it.
        std::memcpy(&kitType, layout + 12, sizeof kitType);
        if (kitType != type)
            return;
        found = true;
        const auto *feData =
            static_cast<const Attrib::RefSpec *>(kit.GetAttributePointer(Attrib::StringHash32("fe_data"), 0));
        if (!feData)
            return;
        const Attrib::Instance fe(*feData, 0);
        // The kit number is the index into the entry array: kit number 2 reads the entry at index
        // 2. Byte 12 of the entry is zero for a stock kit, and a missing entry counts as not
        // stock.
        const auto *entry = static_cast<const uint8_t *>(fe.GetAttributePointer(kKitEntries, number));
        stock = entry && entry[12] == 0;
    });
    return stock;
}

// Changes the nodes in place, so it has to run before the list is handed to the menu. Nodes with
// other labels are left as they are.
void FECustomizeStateManager::ReplaceHandlingPackage(bTList<FETreeDataNode> *list) {
    if (!list)
        return;
    // A mode outside grip to speed falls back to grip, which keeps the index inside
    // kHandlingLabels.
    const int mode = mCarInfo.mode >= MODE_GRIP && mCarInfo.mode <= MODE_SPEED ? mCarInfo.mode : MODE_GRIP;
    for (FETreeDataNode *node : *list)
        if (node->mLabelHash == kHandlingPackageLabel)
            node->mLabelHash = kHandlingLabels[mode];
}

void FECustomizeStateManager::SwitchCamera(CAR_SLOT_ID slot) {
    // Cleared first so that a slot with no entry ends with key 0 and not with the key of the slot
    // viewed before.
    mCameraKey = 0;
    const Attrib::Collection *c = Attrib::FindCollection(Attrib::StringHash32("frontend"), kCameraCollection);
    if (!c)
        return;
    const Attrib::Instance frontend(c, 0);
    const Attrib::Attribute table = frontend.Get(kCameraTable);
    // An invalid table ends the loop before its length is asked for. The loop does not stop at a
    // match, so if two entries name the same slot the later one wins.
    for (uint32_t i = 0; table.IsValid() && i < table.GetLength(); ++i) {
        CameraEntry entry{};
        // The table names slots as text, so each name is turned into a slot ID before the
        // comparison. Entries with a null name are skipped before that call.
        if (table.Get(i, entry) && entry.mSlotName.get() &&
            GetCarSlotIDFromName(entry.mSlotName.get()) == static_cast<int>(slot))
            mCameraKey = entry.mCameraKey;
    }
}

void FECustomizeStateManager::SwitchAllWheelsCamera() {
    mCameraKey = 0;
    const Attrib::Collection *c = Attrib::FindCollection(Attrib::StringHash32("frontend"), kCameraCollection);
    if (!c)
        return;
    const Attrib::Instance frontend(c, 0);
    const Attrib::Attribute table = frontend.Get(kCameraTable);
    for (uint32_t i = 0; table.IsValid() && i < table.GetLength(); ++i) {
        CameraEntry entry{};
        // This view is looked up by its literal name instead of by a slot ID. As in SwitchCamera,
        // the last match wins and no match leaves the key at 0.
        if (table.Get(i, entry) && entry.mSlotName.get() && !std::strcmp(entry.mSlotName.get(), "WHEEL_ALL"))
            mCameraKey = entry.mCameraKey;
    }
}

// Takes a snapshot of the menu tree before a screen or child flow replaces it. Without a menu it
// returns early, and the earlier snapshot is kept.
void FECustomizeStateManager::SaveTreeState() {
    FEAnimMenu *menu = Menu();
    if (!menu)
        return;
    // The old snapshot belongs to this manager and would leak if the pointer were simply
    // overwritten.
    delete mLastTreeStateData;
    mLastTreeStateData = menu->GetStateData();
    // Stores the menu state itself, for example CUSTSTATE_BODY_MENU, so that the flow can return
    // to the same branch as the tree. After a SwitchForward this would record the wrong state.
    mLastCustState = static_cast<eFECustomizeState>(mCurState);
}

// Puts the saved tree back into a newly built menu and uses the snapshot up, so a second call
// without a new save does nothing.
void FECustomizeStateManager::LoadTreeState() {
    FEAnimMenu *menu = Menu();
    if (!menu || !mLastTreeStateData)
        return;
    menu->Init(mLastTreeStateData);
    delete mLastTreeStateData;
    mLastTreeStateData = nullptr;
    // The state must be restored before the highlight is replayed, because HandleOptionHighlighted
    // picks its row by the current state. With CUSTSTATE_MENU still set, an option of the body
    // menu would not find its row.
    ChangeState(mLastCustState);
    const int option = menu->GetOptionHighlighted();
    // A negative option means that nothing is highlighted; cast to unsigned it would become a huge
    // number.
    if (option >= 0)
        HandleOptionHighlighted(static_cast<unsigned>(option));
}

// Forgets the saved position, so the next menu to be built without a level of its own starts at
// the root.
void FECustomizeStateManager::ClearTreeState() {
    delete mLastTreeStateData;
    mLastTreeStateData = nullptr;
    mLastCustState = CUSTSTATE_MENU;
}

void FECustomizeStateManager::MenuConstructed() {
    // There are three cases: a saved tree is loaded, a menu without a level gets the children of
    // the car's root option, and a menu that already has a level keeps it.
    if (FEAnimMenu *menu = Menu()) {
        menu->mSuppressPreview = true;
        if (mLastTreeStateData) {
            LoadTreeState();
        } else if (!menu->GetCurrentLevel()) {
            FETreeDataList rows;
            FETreeData::GetChildren(static_cast<eFEStaticTreeOptionId>(GetMenuRootOption()), &rows);
            menu->AddLevel(&rows);
        }
    }
    if (FECustomizationMenu *menu = FECustomizationMenu::mInstance)
        menu->Setup(mCarInfo);
    bPrintf("Customise: the menu of car %u, blueprint %d (root %d)\n", mCarInfo.handle,
            static_cast<int>(CustomisedBlueprint()), GetMenuRootOption());
    gCarCustomizeManager.ResetPreview(true);
}

// Updates the look-ahead panel and the preview of the submenu for the newly highlighted option.
// LoadTreeState also calls it directly, to bring both up to date after a restore.
void FECustomizeStateManager::HandleOptionHighlighted(unsigned option) {
    // These five states share the menu screen. In other states the option belongs to some other
    // screen and must not touch the menu's panel.
    if (mCurState != CUSTSTATE_MENU && mCurState != CUSTSTATE_CUSTOMUPGRADE &&
        mCurState != CUSTSTATE_QUICKUPGRADE && mCurState != CUSTSTATE_BODY_MENU &&
        mCurState != CUSTSTATE_VISUAL_MENU)
        return;
    FEAnimMenu *menu = Menu();
    for (const LookAheadRow &row : kLookAhead) {
        if (row.state != mCurState || row.option != static_cast<int>(option))
            continue;
        if (FECustomizationMenu *panel = FECustomizationMenu::mInstance)
            panel->SetLookAheadHashes(FE::String::HashString(row.texture), row.text);
        if (row.children && menu) {
            FETreeDataList children;
            FETreeData::GetChildren(static_cast<eFEStaticTreeOptionId>(option), &children);
            // The handling label must be changed before SetPreview, or the preview would show the
            // general label in place of the one for the car's mode.
            if (option == FEOPTION_CUST_QUICK_UPGRADE)
                ReplaceHandlingPackage(&children);
            menu->SetPreview(&children);
        }
        return;
    }
    // An option without a row hides the panel in the top menu alone; in the deeper menus the panel
    // is not touched.
    if (mCurState == CUSTSTATE_MENU)
        if (FECustomizationMenu *panel = FECustomizationMenu::mInstance)
            panel->HideLookAheadPanel();
}

// Handles a choice according to the menu branch the flow is in. Branches on the same screen just
// change the state, while choices that leave the screen save the tree first so that
// MenuConstructed can restore it.
void FECustomizeStateManager::MenuOptionSelected(unsigned option) {
    switch (mCurState) {
    case CUSTSTATE_MENU:
        if (option == FEOPTION_CUST_QUICK_UPGRADE) {
            ChangeState(CUSTSTATE_QUICKUPGRADE);
        } else if (option >= FEOPTION_CUST_CUSTOM_UPGRADE &&
                   option <= FEOPTION_CUST_NO_VISUAL_CUSTOM_UPGRADE) {
            // The custom upgrade option has variants with neighbouring ids, which lead to the same
            // state.
            ChangeState(CUSTSTATE_CUSTOMUPGRADE);
        } else if (option == FEOPTION_CUST_TUNE) {
            SaveTreeState();
            SwitchChildManager(new FECustomizeTuningStateManager(this, 0, &mCarInfo), CUSTSTATE_TUNING, 1);
        } else if (option == FEOPTION_CUST_DYNO_TEST) {
            SaveTreeState();
            SwitchForward("FEDyno.fng", CUSTSTATE_DYNO, 1);
        } else if (option == FEOPTION_CUST_WIND_TUNNEL) {
            // Tested before the tree is saved, because the dialog keeps the menu in place and no
            // snapshot is needed for it.
            if (!FEAutosculptStateManager::HasAutosculptableParts()) {
                ShowDialog(CUSTSTATE_NO_WIND_TUNNEL_DIALOG);
            } else {
                SaveTreeState();
                SwitchChildManager(new FEAutosculptStateManager(this, mCarInfo, true),
                                   CUSTSTATE_MAIN_WIND_TUNNEL, 1);
            }
        } else if (option == FEOPTION_CUST_SAVE_BLUEPRINT) {
            // A blueprint that is being created goes straight to the checkout; an existing one is
            // saved only after a confirmation.
            if (mCreatingBlueprint)
                CheckoutAndLeaveMenu();
            else
                ShowDialog(CUSTSTATE_SAVE_BLUEPRINT_CONFIRM);
        }
        break;
    case CUSTSTATE_CUSTOMUPGRADE:
        if (option >= FEOPTION_CUST_ENGINE && option <= FEOPTION_CUST_NITROUS) {
            SaveTreeState();
            // The option's distance from FEOPTION_CUST_ENGINE is added to CUSTSTATE_ENGINE_PARTS,
            // so an option two places after the engine opens the state two places after engine
            // parts. Both enums must therefore list these parts in the same order.
            SwitchForward(kPartListScreen,
                          CUSTSTATE_ENGINE_PARTS + static_cast<int>(option - FEOPTION_CUST_ENGINE), 1);
        } else if (option >= FEOPTION_CUST_BODY && option <= FEOPTION_CUST_NO_SPOILER_BODY) {
            ChangeState(CUSTSTATE_BODY_MENU);
        } else if (option == FEOPTION_CUST_VISUALS) {
            ChangeState(CUSTSTATE_VISUAL_MENU);
        }
        break;
    case CUSTSTATE_QUICKUPGRADE:
        if (option == FEOPTION_CUST_QUICK_POWER || option == FEOPTION_CUST_QUICK_HANDLING) {
            SaveTreeState();
            SwitchForward(kPartListScreen,
                          option == FEOPTION_CUST_QUICK_POWER ? CUSTSTATE_QUICK_POWER_PACKAGES
                                                              : CUSTSTATE_QUICK_HANDLING_PACKAGES,
                          1);
        }
        break;
    case CUSTSTATE_BODY_MENU: {
        // Options that open a list set this and fall through to the shared save and switch below.
        // The others return inside the switch, so the value -1 is never passed on.
        int list = -1;
        switch (option) {
        case FEOPTION_CUST_BODY_KIT:
            list = CUSTSTATE_BODY_KIT;
            break;
        case FEOPTION_CUST_HOOD:
            list = CUSTSTATE_HOOD;
            break;
        case FEOPTION_CUST_SPOILER:
            list = CUSTSTATE_SPOILER;
            break;
        case FEOPTION_CUST_ROOF_SCOOP:
            list = CUSTSTATE_ROOF_SCOOP;
            break;
        case FEOPTION_CUST_ROLL_CAGES:
            list = CUSTSTATE_ROLL_CAGES;
            break;
        case FEOPTION_CUST_SEATS:
            list = CUSTSTATE_SEATS;
            break;
        case FEOPTION_CUST_WHEELS:
            // The dialog changes the current state, so the tree is saved first, while the state is
            // still CUSTSTATE_BODY_MENU.
            SaveTreeState();
            ShowDialog(CUSTSTATE_FRONT_REAR_WHEEL_SELECT_DIALOG);
            return;
        case FEOPTION_CUST_EXHAUST_TIPS:
            // Exhaust tips are refused on a stock body. HasStockBody also looks in the cart, so a
            // kit chosen a moment ago already lifts the refusal.
            if (HasStockBody()) {
                ShowDialog(CUSTSTATE_NO_EXHAUST_ON_STOCK_BODY_DIALOG);
                return;
            }
            list = CUSTSTATE_EXHAUST_TIPS;
            break;
        default:
            return;
        }
        SaveTreeState();
        SwitchForward(kPartListScreen, list, 1);
        break;
    }
    case CUSTSTATE_VISUAL_MENU:
        VisualOptionSelected(option);
        break;
    default:
        break;
    }
}

void FECustomizeStateManager::VisualOptionSelected(unsigned option) {
    if (option == FEOPTION_CUST_VINYLS || option == FEOPTION_CUST_DECALS) {
        SaveTreeState();
        // Must be set before the layers are counted, since it selects which kind of layer is meant
        // here and in the vinyl states that follow.
        mInDecalMode = option == FEOPTION_CUST_DECALS;
        if (gCarCustomizeManager.GetNumVinylLayers(mInDecalMode) > 0) {
            SwitchForward(kLayerListScreen, CUSTSTATE_VINYL_LAYERS, 1);
        } else {
            // With no layers there is nothing to list, so the flow goes straight to choosing a
            // vinyl for layer 0.
            mSelectedVinylLayer = 0;
            SwitchForward(kVinylSelectScreen, CUSTSTATE_VINYL_ADD, 1);
        }
        return;
    }
    struct PaintRow {
        unsigned option;
        CAR_SLOT_ID swatches;
        eFEPaintState paint;
        int state;
    };
    static constexpr PaintRow kPaints[] = {
        {FEOPTION_CUST_PAINT_BODY, CARSLOTID_BODY_PAINT_SWATCH, PAINT_BODY, CUSTSTATE_PAINT_BODY},
        {FEOPTION_CUST_PAINT_WHEELS, CARSLOTID_WHEEL_PAINT_SWATCH, PAINT_WHEELS, CUSTSTATE_PAINT_RIM},
        {FEOPTION_CUST_PAINT_WINDOWS, CARSLOTID_BODY_PAINT_SWATCH, PAINT_WINDOWS, CUSTSTATE_PAINT_WINDOWTINT},
    };
    // The swatches are checked before the tree is saved, so an empty paint list ends in the dialog
    // with the menu and its snapshot unchanged.
    for (const PaintRow &row : kPaints) {
        if (row.option != option)
            continue;
        if (!HasPaintParts(row.swatches)) {
            ShowDialog(CUSTSTATE_DEBUG_NO_PAINT_PART_DIALOG);
            return;
        }
        // The menu reopens on the visual branch when the paint flow is done.
        SaveTreeState();
        SwitchChildManager(new FECustomizePaintStateManager(this, row.paint), row.state, 1);
        return;
    }
}

// Null when the stack is empty or its top is some other kind of part. The part still belongs to
// the preview stack, so callers must not delete it.
VinylSelectablePart *FECustomizeStateManager::TopVinyl() {
    return dynamic_cast<VinylSelectablePart *>(gCarCustomizeManager.GetTopPart(PLAYER_1));
}

// Ends a vinyl edit by turning the top part of the preview stack into a layer command and then
// dropping the rest of the stack. Pointers to the top part are invalid afterwards.
void FECustomizeStateManager::CommitVinyl() {
    ISelectablePart *top = gCarCustomizeManager.PopTopPart(PLAYER_1);
    if (auto *vinyl = dynamic_cast<VinylSelectablePart *>(top)) {
        gCarCustomizeManager.AddVinylCommand(new EditLayerCommand(*vinyl));
        bPrintf("Customise: vinyl 0x%08X committed to %s layer %d\n", vinyl->GetPart()->GetPartNameHash(),
                mInDecalMode ? "decal" : "vinyl", vinyl->GetCurrentEditingLayer());
    }
    // Popping hands the part over to this function, so it is freed here whatever its type. It must
    // come last, as the command and the log line still read the part; deleting null does nothing.
    delete top;
    // Removes the copies left by earlier steps. Choosing, colouring and transforming a new vinyl
    // leaves three parts on the stack: one was popped above and two remain.
    gCarCustomizeManager.ClearPreviewPartStack(PLAYER_1);
    gCarCustomizeManager.ResetPreview(false);
}

void FECustomizeStateManager::LayerListAccepted() {
    FeLayerManagement *list = FeLayerManagement::sInstance;
    if (!list)
        return;
    FESound::PlayId(1);
    const int layer = list->GetCurrentLayer();
    // A negative index is the list's choice for adding a new layer, not an existing one.
    if (layer < 0) {
        const int layers = gCarCustomizeManager.GetNumVinylLayers(mInDecalMode);
        // Existing layers can still be edited at the limit; just the adding of another is refused.
        if (layers >= RideInfo::GetMaxVinylLayers()) {
            ShowDialog(CUSTSTATE_VINYL_MAX_LAYERS_DIALOG);
            return;
        }
        // A new layer goes on top of those there are.
        mSelectedVinylLayer = layers;
        SwitchForward(kVinylSelectScreen, CUSTSTATE_VINYL_ADD, 1);
        return;
    }
    // The returned part belongs to this function until ReplaceTopPart takes it over, which is why
    // the refusal below has to delete it.
    VinylSelectablePart *part = gCarCustomizeManager.GetPreviewCarVinylPart(layer, mInDecalMode);
    if (!part)
        return;
    if (!part->IsVinylEditable()) {
        delete part;
        ShowDialog(CUSTSTATE_VINYL_NOT_EDITABLE_DIALOG);
        return;
    }
    part->mIsEditingLayer = true;
    // Both answers are read before the part is handed to the stack, so the code below no longer
    // depends on the pointer.
    const bool colourable = part->IsVinylColourable();
    const bool transformable = part->IsTransformable();
    gCarCustomizeManager.ReplaceTopPart(part, PLAYER_1);
    mSelectedVinylLayer = layer;
    // Colour comes before transform. A vinyl that allows both reaches the transform screen through
    // the colour screen, and one without colour takes the NOCOLOUR state so that going back skips
    // that step.
    if (colourable)
        SwitchForward(kVinylColourScreen, CUSTSTATE_VINYL_COLOUR_FROMLAYERS, 1);
    else if (transformable)
        SwitchForward(kVinylTransformScreen, CUSTSTATE_VINYL_TRANSFORM_FROMLAYERS_NOCOLOUR, 1);
}

// Moves an accepted vinyl one step on, from choice to colour to transform, leaving out steps the
// part does not allow. After the last step it is committed and the layer list opens.
void FECustomizeStateManager::VinylAccepted() {
    VinylSelectablePart *top = TopVinyl();
    switch (mCurState) {
    case CUSTSTATE_VINYL_ADD: {
        const FeVinylSelection *screen = FeVinylSelection::sInstance;
        if (screen && screen->IsCurrentOptionGreyed()) {
            FESound::PlayId(18);
            return;
        }
        // A locked vinyl is refused without a sound here, because HandleNotifySound already
        // answers the press with the wrong-choice sound.
        if ((screen && !screen->IsCurrentPartUnlocked()) || !top)
            return;
        if (top->IsVinylColourable()) {
            // The next screen works on a copy, so going back can pop the copy and find the chosen
            // vinyl as it was.
            gCarCustomizeManager.PushClonePart(PLAYER_1);
            SwitchForward(kVinylColourScreen, CUSTSTATE_VINYL_COLOUR_FROMADD, 1);
        } else if (top->IsTransformable()) {
            gCarCustomizeManager.PushClonePart(PLAYER_1);
            SwitchForward(kVinylTransformScreen, CUSTSTATE_VINYL_TRANSFORM_FROMADD_NOCOLOUR, 1);
        } else {
            CommitVinyl();
            SwitchForward(kLayerListScreen, CUSTSTATE_VINYL_LAYERS, 1);
        }
        FESound::PlayId(1);
        return;
    }
    case CUSTSTATE_VINYL_COLOUR_FROMLAYERS:
    case CUSTSTATE_VINYL_COLOUR_FROMADD:
        if (!FeVinylColourChooser::sInstance)
            return;
        if (top && top->IsTransformable()) {
            gCarCustomizeManager.PushClonePart(PLAYER_1);
            // The transform state records whether the edit began in the layer list or with a new
            // vinyl, and VinylBack relies on that to find the way back.
            SwitchForward(kVinylTransformScreen,
                          mCurState == CUSTSTATE_VINYL_COLOUR_FROMLAYERS
                              ? CUSTSTATE_VINYL_TRANSFORM_FROMLAYERS
                              : CUSTSTATE_VINYL_TRANSFORM_FROMADD,
                          1);
        } else {
            CommitVinyl();
            SwitchForward(kLayerListScreen, CUSTSTATE_VINYL_LAYERS, 1);
        }
        FESound::Play("SOUND_CUST_PAINT_INSTALL");
        return;
    case CUSTSTATE_VINYL_TRANSFORM_FROMLAYERS:
    case CUSTSTATE_VINYL_TRANSFORM_FROMADD:
    case CUSTSTATE_VINYL_TRANSFORM_FROMLAYERS_NOCOLOUR:
    case CUSTSTATE_VINYL_TRANSFORM_FROMADD_NOCOLOUR:
        // The transform screen was set up with the top part of the stack, which CommitVinyl
        // deletes. Its pointer must be cleared first or it would be left dangling.
        if (FeVinylTransform *screen = FeVinylTransform::sInstance)
            screen->mVinylPart = nullptr;
        else
            return;
        CommitVinyl();
        SwitchForward(kLayerListScreen, CUSTSTATE_VINYL_LAYERS, 1);
        FESound::Play("SOUND_CUST_VINYL_INSTALL");
        return;
    default:
        return;
    }
}

void FECustomizeStateManager::VinylScreenConstructed() {
    if (mCurState == CUSTSTATE_VINYL_LAYERS) {
        // The list edits no layer itself, so the index -1 clears the layer a previous step was
        // working on.
        gCarCustomizeManager.SetCurrentEditingLayer(-1, false);
        gCarCustomizeManager.ResetPreview(false);
        if (FeLayerManagement *list = FeLayerManagement::sInstance)
            list->Setup(mInDecalMode, -1);
        bPrintf("Customise: layer list of %d %s layer(s)\n",
                gCarCustomizeManager.GetNumVinylLayers(mInDecalMode), mInDecalMode ? "decal" : "vinyl");
        return;
    }
    // Set again for each editing screen, since the layer list and VinylBack reset it to -1.
    gCarCustomizeManager.SetCurrentEditingLayer(mSelectedVinylLayer, mInDecalMode);
    if (mCurState == CUSTSTATE_VINYL_ADD) {
        if (FeVinylSelection *screen = FeVinylSelection::sInstance) {
            screen->Setup(mSelectedVinylLayer, mInDecalMode);
            bPrintf("Customise: vinyl choice for layer %d, %d group(s), %d in the first\n",
                    mSelectedVinylLayer, screen->mRealNumberOfGroups, screen->GetGroupSize());
        }
    } else if (mCurState == CUSTSTATE_VINYL_COLOUR_FROMLAYERS ||
               mCurState == CUSTSTATE_VINYL_COLOUR_FROMADD) {
        if (FeVinylColourChooser *screen = FeVinylColourChooser::sInstance)
            screen->SetupForLayer(TopVinyl(), mInDecalMode);
    } else if (FeVinylTransform *screen = FeVinylTransform::sInstance) {
        // States other than the layer list, the choice and the colour steps end up here and are
        // treated as transform steps.
        screen->SetupForLayer(TopVinyl(), mInDecalMode);
    }
}

// Undoes one step of the vinyl flow: it drops the parts that step put on the preview stack and
// reopens the screen before it.
bool FECustomizeStateManager::VinylBack() {
    const int state = mCurState;
    // Run before the stack is popped or cleared, so that the transform screen does not keep a
    // pointer to a freed part. The null check lets the colour step, which has no transform screen,
    // share the same code.
    auto dropTransformPart = [] {
        if (FeVinylTransform *screen = FeVinylTransform::sInstance)
            screen->mVinylPart = nullptr;
    };
    switch (state) {
    case CUSTSTATE_VINYL_LAYERS:
    case CUSTSTATE_VINYL_ADD: {
        gCarCustomizeManager.SetCurrentEditingLayer(-1, false);
        gCarCustomizeManager.ClearPreviewPartStack(PLAYER_1);
        gCarCustomizeManager.ResetPreview(false);
        // From the choice of a new vinyl, back leads to the layer list if there is one to show,
        // otherwise to the menu. The menu then restores the saved visual branch, although the
        // state passed here is CUSTSTATE_MENU.
        const bool toList =
            state == CUSTSTATE_VINYL_ADD && gCarCustomizeManager.GetNumVinylLayers(mInDecalMode) > 0;
        if (toList)
            SwitchBack(kLayerListScreen, CUSTSTATE_VINYL_LAYERS, 1);
        else
            SwitchBack(kMenuScreen, CUSTSTATE_MENU, 1);
        return true;
    }
    case CUSTSTATE_VINYL_COLOUR_FROMLAYERS:
        // The colour step is the first one after the layer list, so no earlier copy needs keeping
        // and the whole stack can go.
        gCarCustomizeManager.ClearPreviewPartStack(PLAYER_1);
        gCarCustomizeManager.ResetPreview(false);
        SwitchBack(kLayerListScreen, CUSTSTATE_VINYL_LAYERS, 1);
        return true;
    case CUSTSTATE_VINYL_COLOUR_FROMADD:
    case CUSTSTATE_VINYL_TRANSFORM_FROMADD_NOCOLOUR:
    case CUSTSTATE_VINYL_TRANSFORM_FROMLAYERS:
    case CUSTSTATE_VINYL_TRANSFORM_FROMADD:
        dropTransformPart();
        // Removes just the copy made for this step, which leaves the previous step's part on top.
        // From transform after add, one pop returns to the colour copy and a second returns to the
        // chosen vinyl.
        gCarCustomizeManager.PopPart(PLAYER_1);
        gCarCustomizeManager.ResetPreview(false);
        if (state == CUSTSTATE_VINYL_TRANSFORM_FROMLAYERS)
            SwitchBack(kVinylColourScreen, CUSTSTATE_VINYL_COLOUR_FROMLAYERS, 1);
        else if (state == CUSTSTATE_VINYL_TRANSFORM_FROMADD)
            SwitchBack(kVinylColourScreen, CUSTSTATE_VINYL_COLOUR_FROMADD, 1);
        else
            SwitchBack(kVinylSelectScreen, CUSTSTATE_VINYL_ADD, 1);
        return true;
    case CUSTSTATE_VINYL_TRANSFORM_FROMLAYERS_NOCOLOUR:
        dropTransformPart();
        // Without a colour step the transform screen follows directly on the layer list, so the
        // stack is cleared, not popped once.
        gCarCustomizeManager.ClearPreviewPartStack(PLAYER_1);
        gCarCustomizeManager.ResetPreview(false);
        SwitchBack(kLayerListScreen, CUSTSTATE_VINYL_LAYERS, 1);
        return true;
    default:
        return false;
    }
}

// Checks the extra cost of the top preview part, not its full price. With a part costing 3000 in
// the cart and one costing 5000 on trial, 2000 must be affordable.
bool FECustomizeStateManager::CanAffordCurrentPart() {
    ISelectablePart *top = gCarCustomizeManager.GetTopPart(PLAYER_1);
    // With no part on trial there is nothing to pay.
    if (!top)
        return true;
    int price = top->GetPrice();
    // A part of the same type in the cart will be replaced, so its price is given back first.
    // Going from 5000 down to 3000 passes -2000 to CanAfford.
    if (ShoppingCartItem *same = ShoppingCart::sCarts[PLAYER_1].IsPartTypeInCart(top))
        if (ISelectablePart *inCart = same->GetBuyingPart())
            price -= inCart->GetPrice();
    return CanAfford(price);
}

// Puts the part on trial into the cart and returns to the menu, or reports that the cash is short.
// The fromDialog flag must say whether a dialog is open, as the screen and dialog calls differ
// between the two cases.
void FECustomizeStateManager::CheckAndPurchasePart(bool fromDialog) {
    if (CanAffordCurrentPart()) {
        ShoppingCart::sCarts[PLAYER_1].AddCurrentPartToCart();
        bPrintf("Customise: a part into the cart (%d item(s), %d to pay)\n",
                ShoppingCart::sCarts[PLAYER_1].GetNumItems(),
                ShoppingCart::sCarts[PLAYER_1].GetCartTotal(CCT_TOTAL));
        SwitchForward(kMenuScreen, CUSTSTATE_MENU, fromDialog ? 2 : 1);
        return;
    }
    if (fromDialog)
        SwitchDialogForward(CUSTSTATE_NOT_ENOUGH_CASH);
    else
        ShowDialog(CUSTSTATE_NOT_ENOUGH_CASH);
}

void FECustomizeStateManager::PartListAccepted() {
    if (mCurState >= CUSTSTATE_ENGINE_PARTS && mCurState <= CUSTSTATE_NITROUS_PARTS) {
        // Indexed by the distance from CUSTSTATE_ENGINE_PARTS, so there must be one entry for each
        // state up to nitrous, in the same order. The sixth entry, the tyres sound, is for index
        // 5.
        static constexpr const char *kInstallSounds[] = {"SOUND_CUST_INSTALL",
                                                         "SOUND_CUST_DRIVETRAIN_INSTALL",
                                                         "SOUND_CUST_FORCED_INDUCT_INSTALL",
                                                         "SOUND_CUST_INSTALL",
                                                         "SOUND_CUST_INSTALL",
                                                         "SOUND_CUST_TIRES_INSTALL",
                                                         "SOUND_CUST_NITROUS_INSTALL"};
        FESound::Play(kInstallSounds[mCurState - CUSTSTATE_ENGINE_PARTS]);
        CheckAndPurchasePart(false);
        return;
    }
    if (mCurState == CUSTSTATE_QUICK_POWER_PACKAGES || mCurState == CUSTSTATE_QUICK_HANDLING_PACKAGES ||
        (mCurState >= CUSTSTATE_BODY_KIT && mCurState <= CUSTSTATE_SEATS)) {
        ISelectablePart *top = gCarCustomizeManager.GetTopPart(PLAYER_1);
        // A part that can be sculpted goes to the sculpt flow before it reaches the cart. The
        // price is checked first, so that nobody shapes a part they cannot buy.
        if (!top || !top->IsReallyAutosculptable())
            CheckAndPurchasePart(false);
        else if (CanAffordCurrentPart())
            SwitchChildManager(new FEAutosculptStateManager(this, mCarInfo, false), CUSTSTATE_AUTOSCULPT, 1);
        else
            ShowDialog(CUSTSTATE_NOT_ENOUGH_CASH);
        FESound::PlayId(1);
    }
}

void FECustomizeStateManager::HandleEvent(int event) {
    if (event != 5)
        return;
    // Sculptable lists such as the body kit, hood and spoiler are left out, because this path goes
    // straight to the cart without the sculpt step that PartListAccepted offers.
    if (mCurState == CUSTSTATE_QUICK_POWER_PACKAGES || mCurState == CUSTSTATE_QUICK_HANDLING_PACKAGES ||
        (mCurState >= CUSTSTATE_ENGINE_PARTS && mCurState <= CUSTSTATE_NITROUS_PARTS) ||
        mCurState == CUSTSTATE_ROLL_CAGES || mCurState == CUSTSTATE_SEATS)
        CheckAndPurchasePart(false);
}

// Takes the flow back one step from a list, the dyno, a submenu, one of three dialogs or a vinyl
// screen. The vinyl states are tried last, through VinylBack.
void FECustomizeStateManager::BackToMenu() {
    const int state = mCurState;
    if (state == CUSTSTATE_DYNO || IsPartListState(state)) {
        // The part on trial was not accepted, so it is taken off the preview before the menu
        // returns. Parts already in the cart are not on this stack.
        gCarCustomizeManager.ClearPreviewPartStack(PLAYER_1);
        gCarCustomizeManager.ResetPreview(false);
        SwitchBack(kMenuScreen, CUSTSTATE_MENU, 1);
    } else if (state == CUSTSTATE_CUSTOMUPGRADE || state == CUSTSTATE_QUICKUPGRADE) {
        // The menu takes its own level back; the flow follows it.
        ChangeState(CUSTSTATE_MENU);
    } else if (state == CUSTSTATE_BODY_MENU || state == CUSTSTATE_VISUAL_MENU) {
        ChangeState(CUSTSTATE_CUSTOMUPGRADE);
    } else if (state == CUSTSTATE_FRONT_REAR_WHEEL_SELECT_DIALOG) {
        PopBack(CUSTSTATE_BODY_MENU);
    } else if (state == CUSTSTATE_VINYL_NOT_EDITABLE_DIALOG || state == CUSTSTATE_VINYL_NOT_ADDABLE_DIALOG) {
        PopBack(CUSTSTATE_VINYL_LAYERS);
    } else if (!VinylBack()) {
        // No state matched, so nothing has moved and the back sound below must not play.
        return;
    }
    FESound::PlayId(2);
}

void FECustomizeStateManager::StartShowcase() {
    // Only the menu screen has a tree to save. From another screen the snapshot taken on leaving
    // the menu is still the right one and must be kept.
    if (!std::strcmp(GetNameOfLastScreenPushed(), kMenuScreen))
        SaveTreeState();
    const FECarRecord *car = gCarCustomizeManager.TuningCar;
    // The showcase needs a real car handle; without one an error sound is played and the flow
    // stays where it is.
    if (!car || car->Handle == kNoCar) {
        FESound::PlayId(26);
        return;
    }
    SwitchChildManager(
        new FEPhotoModeStateManager(this, FEPhotoModeStateManager::PHOTOMODE_SHOWCASE, car->Handle),
        CUSTSTATE_SHOWCASE, 1);
    FESound::PlayId(11);
}

// Replaces the menu's sound for two messages in the vinyl states, so that the sound tells whether
// the press will be accepted. Other messages, apart from the silent one, keep the sound they came
// with.
eMenuSoundTriggers FECustomizeStateManager::HandleNotifySound(unsigned message, eMenuSoundTriggers sound) {
    if (message == kSilentMessage)
        return UISND_NONE;
    if (message != kVinylSoundMessage && message != BUTTON_PRESSED)
        return sound;
    switch (mCurState) {
    case CUSTSTATE_VINYL_LAYERS: {
        FeLayerManagement *list = FeLayerManagement::sInstance;
        // The whole test before the question mark is one condition: either a missing list or an
        // empty one gives the wrong-choice sound.
        return !list || list->GetHasNoLayers() ? UISND_COMMON_WRONG : UISND_CUST_INST_GENERIC;
    }
    case CUSTSTATE_VINYL_ADD: {
        const FeVinylSelection *screen = FeVinylSelection::sInstance;
        // This mirrors VinylAccepted, which ignores a press on a locked vinyl.
        return screen && screen->IsCurrentPartUnlocked() ? UISND_MAIN_CUST_VINYL_INSTALL : UISND_COMMON_WRONG;
    }
    case CUSTSTATE_VINYL_COLOUR_FROMLAYERS:
    case CUSTSTATE_VINYL_COLOUR_FROMADD:
        return UISND_MAIN_CUST_VINYL_INSTALL;
    default:
        return sound;
    }
}

// Fills the shared part list screen for the current state and points the camera at the matching
// part of the car. The state must already be set when the screen is constructed.
void FECustomizeStateManager::HandleScreenConstructedPartList() {
    const PartListRow *row = PartListOf(mCurState);
    mStateBeforeNotEnoughCash = static_cast<eFECustomizeState>(mCurState);
    FECustomizePartList *list = FECustomizePartList::sInstance;
    // The quick packages are chosen by a package type, not by a car slot, so they are tested
    // before the table row. If they have a row, it serves just for the camera.
    if (list && mCurState == CUSTSTATE_QUICK_POWER_PACKAGES)
        list->Setup(ePT_QUICK_POWER, mCarInfo);
    else if (list && mCurState == CUSTSTATE_QUICK_HANDLING_PACKAGES)
        list->Setup(ePT_QUICK_HANDLING, mCarInfo);
    else if (list && row)
        list->Setup(row->slot, mCarInfo, row->autosculpt, row->autosculptFlag, row->secondSlot);
    if (list)
        bPrintf("Customise: part list of state %d, %d choice(s)\n", mCurState, list->mNumChoices);
    // Without a row there is no view to choose, and the camera key keeps its previous value.
    if (!row)
        return;
    if (row->allWheelsCamera)
        SwitchAllWheelsCamera();
    else
        SwitchCamera(row->cameraSlot);
}
