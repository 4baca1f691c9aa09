#pragma once
// Pending vinyl and decal layer edits, kept in order and owned by the
// invoker: replayed onto the garage car for its preview, written into the
// stored record at checkout and priced by the layers they leave. There is
// no undo: pending edits are dropped all at once.

#include "Database/VehicleDB.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/VinylSelectablePart.hpp"

#include <vector>

class VinylCommand {
public:
    VinylCommand() = default;
    VinylCommand(const VinylCommand &) = delete;
    VinylCommand &operator=(const VinylCommand &) = delete;
    virtual ~VinylCommand() = default;
    // Nothing without a ride.
    virtual bool Execute(RideInfo *ride) = 0;
    // False for a blueprint number of 3 or more.
    virtual bool Execute(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) = 0;
};

class EditLayerCommand : public VinylCommand {
public:
    explicit EditLayerCommand(const VinylSelectablePart &part) : mPart(part) {
        mPart.mLeavesFastVinyl = true;
    }
    bool Execute(RideInfo *ride) override;
    bool Execute(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) override;

private:
    VinylSelectablePart mPart;
};

class DeleteLayerCommand : public VinylCommand {
public:
    DeleteLayerCommand(int layer, bool decal) : mVinylLayer(layer), mDecal(decal) {}
    bool Execute(RideInfo *ride) override;
    bool Execute(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) override;

private:
    int mVinylLayer;
    bool mDecal;
};

class MoveLayerCommand : public VinylCommand {
public:
    MoveLayerCommand(int layer, bool moveUp, bool decal) : mLayer(layer), mMoveUp(moveUp), mDecal(decal) {}
    bool Execute(RideInfo *ride) override;
    bool Execute(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) override;

private:
    int mLayer;
    bool mMoveUp;
    bool mDecal;
};

class VinylCommandInvoker {
public:
    VinylCommandInvoker() = default;
    ~VinylCommandInvoker() { ClearCommands(); }
    VinylCommandInvoker(const VinylCommandInvoker &) = delete;
    VinylCommandInvoker &operator=(const VinylCommandInvoker &) = delete;

    // Takes the command.
    void AddCommand(VinylCommand *command);
    void ClearCommands();
    int GetNumCommands() const { return static_cast<int>(mVector.size()); }
    // Every command in order.
    bool ExecuteCommands(RideInfo *ride);
    bool ExecuteCommands(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint);
    // The decal or vinyl layers the commands leave on a fresh car.
    int GetNumLayers(bool decal);
    // Those layers at the front end's price of a layer.
    int GetCost(bool decal);

private:
    std::vector<VinylCommand *> mVector;
};
