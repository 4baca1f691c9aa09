/*
 * Turns each request from the shop's caller into package messages, formatted text or arrow scripts
 * addressed by object hash. The screen holds no counts or prices: callers pass in the values and
 * call again when one changes. Kinds are numbered from 1, while the hash tables are indexed from
 * 0.
 */
#include "Frontend/MenuScreens/Career/FEMarkerManagement.hpp"

#include "FEng/FEHash.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"

FEMarkerManagement::FEMarkerManagement(ScreenConstructorData *data) : MenuScreen(data) {
    mInstance = this;
}

FEMarkerManagement::~FEMarkerManagement() {
    if (mInstance == this)
        mInstance = nullptr;
}

void FEMarkerManagement::SelectIcon(int kind) {
    if (!cFEng::mInstance)
        return;
    // Every icon is cleared before one is selected, so two are not left selected at once; with
    // kind 0 the clearing is the whole effect.
    for (unsigned int clear : kClear)
        cFEng::mInstance->QueuePackageMessage(clear, PackageFilename, nullptr);
    // KIND_TOTALLED (2) reads entry 1 of the table; kinds outside 1 to 3 would read past its ends.
    if (kind >= KIND_REPAIR && kind <= KIND_FREECAR)
        cFEng::mInstance->QueuePackageMessage(kSelect[kind - 1], PackageFilename, nullptr);
}

void FEMarkerManagement::ShowOwned(int kind, int count) {
    if (kind >= KIND_REPAIR && kind <= KIND_FREECAR)
        FE::String::Printf(PackageFilename, kOwned[kind - 1], "X {0:d}", count);
}

void FEMarkerManagement::ShowBasket(int kind, int count, int price) {
    // Any kind but KIND_REPAIR lands on the totalled line.
    FE::String::Printf(PackageFilename, kind == KIND_REPAIR ? kRepairBasket : kTotalledBasket,
                       Localize::GetLocalizedString(kBasketFormat), count, price);
}

void FEMarkerManagement::ShowTotal(int total) {
    FE::String::Printf(PackageFilename, kTotal, Localize::GetLocalizedString(kCashFormat), total);
}

void FEMarkerManagement::ShowCash(int cash) {
    FE::String::Printf(PackageFilename, kCash, Localize::GetLocalizedString(kCashFormat), cash);
}

void FEMarkerManagement::SetArrows(int kind, bool up, bool down) {
    const unsigned int upArrow = kind == KIND_REPAIR ? kRepairUp : kTotalledUp;
    const unsigned int downArrow = kind == KIND_REPAIR ? kRepairDown : kTotalledDown;
    FE::Object::SetScript(PackageFilename, upArrow, FEHashUpper(up ? "HIGHLIGHT" : "UNHIGHLIGHT"), true);
    FE::Object::SetScript(PackageFilename, downArrow, FEHashUpper(down ? "HIGHLIGHT" : "UNHIGHLIGHT"), true);
}
