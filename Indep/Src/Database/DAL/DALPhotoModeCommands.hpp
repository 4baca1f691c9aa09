#pragma once
// Photo mode: which car a photo is of. Cancelling, uploading and
// overwriting have nothing to do on this machine.

#include <cstdint>

#include "Database/DAL/DALManager.hpp"

class DALTakePhoto : public DLCommandObject {
public:
    static constexpr uint32_t kNoCar = 0xFFFFFFFFu;
    uint32_t mCarHandle = kNoCar;
    int32_t mViewID = 0;

protected:
    void Execute() override;
};

class DALCancelPhoto : public DLCommandObject {
protected:
    void Execute() override {}
};

class DALUploadPhoto : public DLCommandObject {
public:
    uint32_t mnCarHandle = DALTakePhoto::kNoCar;

protected:
    void Execute() override {}
};

class DALOverwritePhoto : public DLCommandObject {
protected:
    void Execute() override {}
};
