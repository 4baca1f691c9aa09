#pragma once
// Option questions too rich for one value: the driving aids and camera a
// player's settings give for the race being run, the slider range of an
// option and the percentage text of a volume-like setting.

#include "Database/DAL/DALManager.hpp"

class FETreeOptionItemList;
class IPlayer;
class IVehicle;

namespace DALOptionsCommands {

class PlayerCommand : public DLCommandObject {
public:
    PlayerCommand(IPlayer *player, int *result) : mpPlayer(player), mpResult(result) {}

    IPlayer *mpPlayer;
    int *mpResult;
};

// 0 automatic, 1 manual, 2 manual with clutch.
class GetTransmission : public PlayerCommand {
public:
    using PlayerCommand::PlayerCommand;

protected:
    void Execute() override;
};

class GetCameraType : public PlayerCommand {
public:
    using PlayerCommand::PlayerCommand;

protected:
    void Execute() override;
};

class GetTractionControl : public PlayerCommand {
public:
    using PlayerCommand::PlayerCommand;

protected:
    void Execute() override;
};

class GetElectronicControl : public PlayerCommand {
public:
    using PlayerCommand::PlayerCommand;

protected:
    void Execute() override;
};

class GetABSBreaks : public PlayerCommand {
public:
    using PlayerCommand::PlayerCommand;

protected:
    void Execute() override;
};

class GetOptionRange : public DLCommandObject {
public:
    explicit GetOptionRange(int dalId) : mDalId(dalId) {}
    float mMin = 0.0f;
    float mMax = 0.0f;
    float mIncVal = 0.0f;
    int mDalId;

protected:
    void Execute() override;
};

// The choices of a list option, appended to the caller's list in the
// order the option's builder gives them; an option without a builder adds
// nothing.
class GetOptionList : public DLCommandObject {
public:
    GetOptionList(int dalId, float value, FETreeOptionItemList *options)
        : mDalId(dalId), mValue(value), mpOptions(options) {}
    int mDalId;
    float mValue;
    FETreeOptionItemList *mpOptions;

protected:
    void Execute() override;
};

class GetPercentOptionString : public DLCommandObject {
public:
    GetPercentOptionString(float value, char *out, int size) : mVal(value), mGetVal(out), mGetLen(size) {}
    float mVal;
    char *mGetVal;
    int mGetLen;

protected:
    void Execute() override;
};

class SetDriverAids : public DLCommandObject {
public:
    int mPlayer = 0;
    int mRaceMode = 0;
    IVehicle *mpVehicle = nullptr;
    int mAssistLevel = 0;

protected:
    void Execute() override {}
};

class ConfirmPCOptions : public DLCommandObject {
public:
    explicit ConfirmPCOptions(bool accepted) : mbAccepted(accepted) {}
    bool mbAccepted;

protected:
    void Execute() override {}
};

class SetupPCOptions : public DLCommandObject {
protected:
    void Execute() override {}
};

} // namespace DALOptionsCommands
