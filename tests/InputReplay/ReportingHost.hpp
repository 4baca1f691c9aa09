#pragma once
// The game's host for the whole-game captures, telling the test each message
// a package sends the game.

#include "FEng/FEPackage.hpp"
#include "Frontend/FengInterfaces/cFEngGameInterface.hpp"
#include "Nokra/bPrintf.hpp"

namespace RunSupport {

class ReportingHost : public cFEngGameInterface {
public:
    void NotificationMessage(unsigned int msg, FEObject *object, unsigned int param1,
                             FEPackage *param2) override {
        bPrintf("test: game message 0x%08X from %s\n", msg,
                param2 && param2->GetName() ? param2->GetName() : "?");
        cFEngGameInterface::NotificationMessage(msg, object, param1, param2);
    }
};

} // namespace RunSupport
