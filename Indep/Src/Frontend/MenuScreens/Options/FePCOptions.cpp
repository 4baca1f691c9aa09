/*
 * Binds up to three rows to integer values of the data layer and redraws them on request. Each
 * datum holds the value's identifier and a description hash, while the value itself is read afresh
 * in every slot update. Setup makes the slots first, then AddOption supplies the rows.
 */
#include "Frontend/MenuScreens/Options/FePCOptions.hpp"

#include "Database/DAL/DALManager.hpp"
#include "FEng/FEObject.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/Localization/FEString.hpp"

#include <cstdio>

FePCOptions *FePCOptions::mInstance = nullptr;

// The index counts from 0 but the package's names from 1, so index 0 binds SCROLL_DATA_1 and
// SCROLL_HEADER_1.
PCOptionSlot::PCOptionSlot(const char *packageName, FEObject *rowGroup, int index)
    : ArraySlot(rowGroup), mPackageName(packageName),
      mToggleString(FE::String::FindString(packageName, FE::String::HashString("SCROLL_DATA_%d", index + 1))),
      mToggleTitle(
          FE::String::FindString(packageName, FE::String::HashString("SCROLL_HEADER_%d", index + 1))) {}

void PCOptionSlot::Update(ArrayDatum *datum, bool, FEObject *) {
    // A row without a datum keeps what the package shows.
    auto *d = static_cast<PCOptionDatum *>(datum);
    if (!d)
        return;
    // Zero is what the row shows if GetInt leaves the variable untouched.
    int value = 0;
    gTheDALManager.GetInt(d->mnDalID, value, -1, -1, -1);
    if (mToggleString) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", value);
        FE::String::PrintfText(mToggleString, text);
    }
    // A description hash of 0 keeps the title already on the row.
    if (mToggleTitle && d->GetDesc() != 0)
        FE::String::SetLanguageHash(mToggleTitle, d->GetDesc());
}

FePCOptions::FePCOptions(ScreenConstructorData *data) : ArrayScrollerMenu(data, 1, kRows, true, false) {
    mInstance = this;
    Setup();
}

FePCOptions::~FePCOptions() {
    if (mInstance == this)
        mInstance = nullptr;
}

void FePCOptions::Setup() {
    const char *pkg = GetPackageName();
    for (int n = 1; n <= kRows; ++n)
        if (FEObject *row = FE::Object::FindObject(pkg, FE::String::HashString("UNDER_SCROLL_%d", n)))
            AddSlot(new PCOptionSlot(pkg, row, n - 1));
    ClearData();
    SetInitialPosition(0, -1);
    RefreshHeader();
}

void FePCOptions::SetTitle(unsigned textHash) {
    FE::String::SetLanguageHash(GetPackageName(), kTitle, textHash);
}

void FePCOptions::AddOption(int dalId, int descHash) {
    // The datum's own hash is 0 for every option, so rows can be told apart only by mnDalID.
    AddDatum(new PCOptionDatum(dalId, static_cast<unsigned>(descHash)));
    // The first row added becomes the current one.
    if (!GetCurrentDatum())
        SetInitialPosition(0, -1);
    RefreshList();
}

int FePCOptions::GetCurrentDALID() const {
    const auto *d = static_cast<const PCOptionDatum *>(GetCurrentDatum());
    return d ? d->mnDalID : -1;
}

void FePCOptions::RefreshList() {
    // A changed value leaves its datum as it was, so all slots are marked before the update
    // instead of relying on a changed datum.
    MarkAllSlots();
    UpdateSlots();
}

#include "Frontend/MenuScreens/Options/FePCControlsDialog.hpp"

FePCControlsDialog *FePCControlsDialog::mInstance = nullptr;
