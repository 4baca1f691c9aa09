/*
 * Fills the layer list and turns trigger presses into queued commands that reorder layers. Setup
 * is where the rows are rebuilt: it asks gCarCustomizeManager for the count, adds the data, places
 * the cursor and refreshes the texts. After a move or a delete the command goes to the manager
 * first and Setup then runs again, so no row is edited in place. Row 0 holds layer -1, and row r
 * below it holds layer mNumLayers - r.
 */
#include "Frontend/MenuScreens/Customize/FeLayerManagement.hpp"

#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALManager.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/VinylCommandInvoker.hpp"

#include <cstdio>

namespace {

void QueuePackageMessage(const char *package, unsigned message) {
    if (cFEng::mInstance && package)
        cFEng::mInstance->QueuePackageMessage(message, package, nullptr);
}

} // namespace

void VinylArraySlot::Update(ArrayDatum *datum, bool selected, FEObject *cursor) {
    ArraySlot::Update(datum, selected, cursor);
    // The cast holds because Setup adds only VinylArrayDatum rows; a datum of another type would
    // be misread here.
    auto *row = static_cast<VinylArrayDatum *>(datum);
    if (!row) {
        // The row's texts stand apart from its plate: an empty row clears them.
        FE::String::Printf(mPackageName, mLayerString, "");
        FE::String::Printf(mPackageName, mNameString, "");
        return;
    }
    if (row->mLayer < 0) {
        FE::String::Printf(mPackageName, mLayerString, "");
        FE::String::SetLanguageHash(mPackageName, mNameString, 0x11A35074u);
    } else {
        const char *format = Localize::GetLocalizedString(0x0F49B873u);
        // Layers count from 0 but are shown from 1, so layer 0 prints as 1.
        FE::String::Printf(mPackageName, mLayerString, format ? format : "{0:d}", row->mLayer + 1);
        // A slot does not store which kind of layer it lists, so it asks the registered screen;
        // without one it uses the vinyl names.
        const bool decals = FeLayerManagement::sInstance && FeLayerManagement::sInstance->mDecals;
        FE::String::SetLanguageHash(mPackageName, mNameString,
                                    decals ? gCarCustomizeManager.GetVinylLayerNameHash(row->mLayer, true)
                                           : gCarCustomizeManager.GetVinylLayerGroupHash(row->mLayer, false));
    }
    if (selected)
        QueuePackageMessage(mPackageName, FEHash(row->mLayer < 0 ? "SHOW_SOME_PROMPTS" : "SHOW_ALL_PROMPTS"));
}

// The slot objects are numbered from 1 to kRows. Each slot keeps the package pointer, not a copy
// of the name, so the name must outlive the slots.
FeLayerManagement::FeLayerManagement(ScreenConstructorData *data)
    : ArrayScrollerMenu(data, 1, kRows, true, false) {
    const char *package = GetPackageName();
    for (int i = 1; i <= kRows; ++i)
        AddSlot(new VinylArraySlot(
            FE::Object::FindObject(package, FE::String::HashString("LIST_MASTER_%d", i)), package,
            FE::String::HashString("LIST_HEADER_%d", i), FE::String::HashString("LIST_DATA_%d", i)));
    FE::Object::SetScript(package, 0x3A2AABBAu, FEHash("HIDE"), true);
    FE::Object::SetScript(package, 0x3F8644CAu, FEHash("HIDE"), true);
    sInstance = this;
}

FeLayerManagement::~FeLayerManagement() {
    // A later screen may already have registered itself, and its pointer must stay.
    if (sInstance == this)
        sInstance = nullptr;
}

// An index below the layer count is taken as the cursor row, and a larger one is stepped back by
// one: with 3 layers, 1 gives row 1 and 3 gives row 2. Passing -1, or having no layers, rests the
// cursor on the add row.
void FeLayerManagement::Setup(bool decals, int listIndex) {
    ClearData();
    mDecals = decals;
    mNumLayers = gCarCustomizeManager.GetNumVinylLayers(decals);
    const char *package = GetPackageName();
    AddDatum(new VinylArrayDatum(-1));
    int row = 0;
    if (mNumLayers <= 0) {
        QueuePackageMessage(package, FEHash("SHOW_SOME_PROMPTS"));
        QueuePackageMessage(package, 0x03B0111Bu);
    } else {
        for (int layer = mNumLayers - 1; layer >= 0; --layer)
            AddDatum(new VinylArrayDatum(layer));
        QueuePackageMessage(package, FEHash("SHOW_ALL_PROMPTS"));
        char set[64];
        // The add row counts too, so 3 layers send SET_4.
        std::snprintf(set, sizeof set, "SET_%d", mNumLayers + 1);
        QueuePackageMessage(package, FEHash(set));
        if (listIndex != -1)
            row = listIndex < mNumLayers ? listIndex : listIndex - 1;
    }
    if (row < 0)
        row = 0;
    SetInitialPosition(row, -1);
    UpdateSlots();
    int cash = 0;
    gTheDALManager.GetInt(DAL_CAREER_CASH, cash);
    FE::String::Printf(package, 0x1930B057u, "{0:d}", cash);
    FE::String::Printf(package, 0x20C83C31u, "{0:d}", gCarCustomizeManager.GetVinylCost(decals));
    RefreshHeader();
}

// Gives -1 both on the add row and when no row is current, so callers need one test.
int FeLayerManagement::GetCurrentLayer() const {
    const auto *row = static_cast<const VinylArrayDatum *>(GetCurrentDatum());
    return row ? row->mLayer : -1;
}

bool FeLayerManagement::GetHasNoLayers() {
    // -2 means the count has not been read yet, which lets this be asked before Setup.
    if (mNumLayers == -2)
        mNumLayers = gCarCustomizeManager.GetNumVinylLayers(mDecals);
    return mNumLayers <= 0;
}

void FeLayerManagement::DeleteCurrentLayer() {
    const int layer = GetCurrentLayer();
    if (layer < 0)
        return;
    gCarCustomizeManager.AddVinylCommand(new DeleteLayerCommand(layer, mDecals));
    gCarCustomizeManager.ResetPreview(true);
    Setup(mDecals, layer);
}

// Setup would turn a row equal to the layer count into the one above it, so the cursor is placed
// in a second step. A layer moved down to row 3 of 3 keeps the cursor this way.
void FeLayerManagement::MoveCursorAfterRebuild(int row) {
    Setup(mDecals, -1);
    SetInitialPosition(row, -1);
    UpdateSlots();
}

void FeLayerManagement::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    ArrayScrollerMenu::NotificationMessage(msg, obj, param1, param2);
    if (mNumLayers <= 0)
        return;
    const int row = GetCursorRow();
    const int layer = GetCurrentLayer();
    if (msg == PAD_LTRIGGER) {
        // Row 1 is already the highest layer, so row 2 is the first that can rise.
        if (layer >= 0 && row >= 2) {
            FESound::PlayId(13);
            gCarCustomizeManager.AddVinylCommand(new MoveLayerCommand(layer, true, mDecals));
            gCarCustomizeManager.ResetPreview(true);
            MoveCursorAfterRebuild(row - 1);
        } else {
            FESound::PlayId(28);
        }
    } else if (msg == PAD_RTRIGGER) {
        // The lowest layer sits on row mNumLayers and cannot sink further.
        if (layer >= 0 && row < mNumLayers) {
            FESound::PlayId(14);
            gCarCustomizeManager.AddVinylCommand(new MoveLayerCommand(layer, false, mDecals));
            gCarCustomizeManager.ResetPreview(true);
            MoveCursorAfterRebuild(row + 1);
        } else {
            FESound::PlayId(29);
        }
    }
}
