#pragma once
// Whether the crash mode may start; the front-end manager opens its flow on yes.

#include "Database/DAL/DALManager.hpp"

class RequestCrashMode : public DLCommandObject {
public:
    bool mbIsOk = false;

protected:
    void Execute() override;
};
