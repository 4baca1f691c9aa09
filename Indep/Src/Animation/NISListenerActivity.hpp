#pragma once
// The race-start listener: waits for the local player's racer-ready
// message to let the starter girl drop her flag, and passes camera-freeze
// requests to the camera. One exists at most.

#include "Sim/common/SimActivity.hpp"
#include "Sim/common/SimCollision.hpp"
#include "eventsys/Zodeze.hpp"

class MFreezeCamera;
class MNotifyRacerReady;

class INISLISTENER : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(INISLISTENER)

    explicit INISLISTENER(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~INISLISTENER() override {}
    // The listener that exists, or null.
    static INISLISTENER *mInstance;
};

namespace Sim {
class IEntity;
}

class NISListenerActivity : public Sim::Activity, public INISLISTENER, public Sim::Collision::IListener {
public:
    NISListenerActivity();
    ~NISListenerActivity() override;

    // Null while a listener exists.
    static Sim::IActivity *Construct(Sim::Param params);

    bool OnTask(HSIMTASK task, float dT) override;
    void OnCollision(const Sim::Collision::Info &cinfo) override;
    void OnRacerStart(const MNotifyRacerReady &message);
    void OnFreezeCamera(const MFreezeCamera &message);

    HSIMTASK mSimulateTask{};
    Zodeze::HHANDLER mMessageFreezeCamera{};
    Zodeze::HHANDLER mMsgCommandRacerReady{};
    unsigned int mAttributes = 0;
    Sim::IEntity *mRecorder = nullptr;
};
