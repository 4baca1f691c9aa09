#pragma once
// The main state's common one-shot sound object: it asks for the common
// module banks whose classes the menu and heads-up-display one-shots and
// the game's miscellaneous effects are played through (the front end's bank
// in the front end, the drift bank in a drift race).

#include "QivXSound/SndBase.hpp"

class SFX_Common : public SFX_Base {
public:
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFX_Common; }
    const char *GetTypeName() const override { return SndTypes::SFX_Common.typeName; }
    void SetupLoadData() override;
    void InitSFX() override {}

    static SndBase *CreateObject(unsigned allocator);
};
