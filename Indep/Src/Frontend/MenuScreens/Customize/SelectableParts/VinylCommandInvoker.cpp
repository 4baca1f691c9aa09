/*
 * Queues edits, deletions and moves of vinyl or decal layers and replays them in order on a ride
 * or on one blueprint of a record. The invoker deletes its commands in ClearCommands, so they must
 * come from new. Layer count and cost are found by replaying the queue on a temporary ride.
 */
#include "Frontend/MenuScreens/Customize/SelectableParts/VinylCommandInvoker.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Generated/AttribSys/frontend.hpp"
#include "Nokra/bTempHeap.hpp"
#include "World/RideInfo.hpp"

static_assert(Attrib::Gen::frontend::vinylLayerPrice_Key() == 0xA01FD81Au);

bool EditLayerCommand::Execute(RideInfo *ride) {
    return ride && mPart.Install(ride);
}

bool EditLayerCommand::Execute(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) {
    // The unsigned cast makes a negative number large, so one test admits only 0 to 2.
    if (static_cast<uint32_t>(blueprint) >= 3)
        return false;
    return mPart.Install(record, blueprint);
}

bool DeleteLayerCommand::Execute(RideInfo *ride) {
    if (!ride)
        return false;
    if (mDecal)
        ride->DeleteDecalLayer(mVinylLayer);
    else
        ride->DeleteVinylLayer(mVinylLayer);
    // True whatever the layer number, unlike the record version, which passes on the record's
    // answer.
    return true;
}

bool DeleteLayerCommand::Execute(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) {
    if (static_cast<uint32_t>(blueprint) >= 3 || !record)
        return false;
    return record->DeleteVinylSlot(blueprint, mVinylLayer, mDecal);
}

bool MoveLayerCommand::Execute(RideInfo *ride) {
    if (!ride)
        return false;
    return mDecal ? ride->MoveDecalLayer(mMoveUp, mLayer) : ride->MoveVinylLayer(mMoveUp, mLayer);
}

bool MoveLayerCommand::Execute(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) {
    if (static_cast<uint32_t>(blueprint) >= 3 || !record)
        return false;
    return record->MoveVinylLayer(blueprint, mMoveUp, mLayer, mDecal);
}

void VinylCommandInvoker::AddCommand(VinylCommand *command) {
    // Nulls are kept out here because the loops below call each command unchecked.
    if (command)
        mVector.push_back(command);
}

void VinylCommandInvoker::ClearCommands() {
    for (VinylCommand *c : mVector)
        delete c;
    mVector.clear();
}

bool VinylCommandInvoker::ExecuteCommands(RideInfo *ride) {
    // Results are ignored, so a failed command does not stop those after it.
    for (VinylCommand *c : mVector)
        c->Execute(ride);
    return true;
}

bool VinylCommandInvoker::ExecuteCommands(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) {
    for (VinylCommand *c : mVector)
        c->Execute(record, blueprint);
    return true;
}

int VinylCommandInvoker::GetNumLayers(bool decal) {
    // Counts what the queue builds on this scratch ride, leaving the customised car untouched.
    bTempHeapObject<RideInfo> ride;
    if (!ride.get())
        return 0;
    ExecuteCommands(ride.get());
    return decal ? ride->GetNumDecalLayers() : ride->GetNumVinylLayers();
}

int VinylCommandInvoker::GetCost(bool decal) {
    const Attrib::Gen::frontend fe(Attrib::StringToLowerCaseKey("customization"));
    // Missing data makes layers free; otherwise 3 layers at a price of 100 cost 300.
    const int price = fe.GetConstCollection() ? fe.vinylLayerPrice() : 0;
    return GetNumLayers(decal) * price;
}
