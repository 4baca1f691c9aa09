/*
 * Feeds the colour areas of one vinyl layer into the shared colour chooser and writes the picked
 * colour back to the layer. SetupForLayer must run first, since the other steps do nothing without
 * a part. A category change picks the area and reloads its colour through SetupArea, while
 * UpdatePreviewColour stores the selection in the part and previews it.
 */
#include "Frontend/MenuScreens/Customize/FeVinylColourChooser.hpp"

#include "FEng/FEHash.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/VinylSelectablePart.hpp"
#include "Nokra/bStringHash.hpp"

FeVinylColourChooser::FeVinylColourChooser(ScreenConstructorData *data)
    : FeColourChooser(data, CARSLOTID_BODY_PAINT_SWATCH, CARSLOTID_NUM, FEHashUpper("VINYL")) {
    sInstance = this;
    if (FeGarageMain *garage = FeGarageMain::spInstance) {
        garage->bUserRotate = true;
        garage->bUserZoom = false;
    }
    const char *package = GetPackageName();
    FE::Object::SetInvisible(package, 0xC35E41CFu);
    FE::Object::SetInvisible(package, 0x6DBAAF8Cu);
    if (cFEng::mInstance && package) {
        cFEng::mInstance->QueuePackageMessage(0x1E7447B3u, package, nullptr);
        cFEng::mInstance->QueuePackageMessage(FEHash("ISNOTWII"), package, nullptr);
    }
}

FeVinylColourChooser::~FeVinylColourChooser() {
    if (sInstance == this)
        sInstance = nullptr;
}

void FeVinylColourChooser::SetupForLayer(VinylSelectablePart *part, bool decal) {
    mCurrentPart = part;
    SetTitle(decal ? bStringHash("CUST_DECALS_COLOUR_TITLE") : 0x05DD10D6u);
    if (!part)
        return;
    uint32_t areas[VinylSelectablePart::MaxNumberOfVinylColourAreas] = {};
    int count = 0;
    for (int i = 0; i < VinylSelectablePart::MaxNumberOfVinylColourAreas; ++i) {
        const uint32_t hash = part->GetColourHash(i);
        // The first empty hash ends the list, so the areas handed on have no gaps.
        if (hash == 0 || hash == 0xFFFFFFFFu)
            break;
        areas[count++] = hash;
    }
    SetGroupHashes(areas, count);
    mNumAreas = part->GetNumberOfColourAreas();
    if (mNumAreas < 2 && cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(0xF1685F42u, GetPackageName(), nullptr);
    // Equal values let the first preview call write at once instead of being taken for a change of
    // area.
    mCurrentArea = mOldArea = 0;
    SetupArea();
}

void FeVinylColourChooser::SetupArea() {
    if (!mCurrentPart)
        return;
    FeCust::ColourPartData colour{};
    mCurrentPart->GetColorData(mCurrentArea, colour);
    // A stored colour wins; otherwise the chooser starts from the part's default hue, saturation
    // and value.
    if (colour.hue.isValid) {
        Setup(&colour, -1.0f, -1.0f, -1.0f);
        return;
    }
    float h = -1.0f, s = -1.0f, v = -1.0f;
    mCurrentPart->GetDefaultColour(mCurrentArea, h, s, v);
    Setup(nullptr, h, s, v);
}

void FeVinylColourChooser::OnCategoryChanged() {
    mCurrentArea = mGroup.GetIndex();
    SetupArea();
}

void FeVinylColourChooser::UpdatePreviewColour() {
    if (!mCurrentPart)
        return;
    // Going from area 0 to 1 leaves mOldArea at 0, so the next call only records 1 and the one
    // after it writes.
    if (mCurrentArea != mOldArea) {
        // The first move after a change of area never copies the old one's colour.
        mOldArea = mCurrentArea;
        return;
    }
    mCurrentPart->SetColorData(mCurrentArea, GetSelectedColour());
    mCurrentPart->Preview(true);
}
