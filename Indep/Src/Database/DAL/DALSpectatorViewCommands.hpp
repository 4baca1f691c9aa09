#pragma once
// Whether the spectator view may open; the front-end manager opens it on yes.

#include "Database/DAL/DALManager.hpp"

class RequestSpectatorView : public DLCommandObject {
public:
    bool mbIsOk = false;

protected:
    void Execute() override;
};
