/*
 * Declares the ring of waiting actions and the queue that fills it. The owner binds a queue
 * through SetConfig and SetPort, the IO_ methods feed it, and the consumer reads with GetAction
 * and then calls PopAction. A queue is active only while it is enabled, connected and has a
 * mapping.
 */
#pragma once
// A consumer's queue of game actions, bound to a controller port and a
// controller configuration.

#include "Generated/AttribSys/controller.hpp"
#include "Input/ActionData.hpp"
#include "Input/ActionRecorder.hpp"
#include "UTL/UTLInstanceable.hpp"
#include "UTL/UTLListable.hpp"

class InputDevice;
class InputMapping;
struct HACTIONQUEUE__;

// Size tells an empty ring from a full one, as Head and Tail alone cannot. MaxSize is N, and the
// owner does the index arithmetic.
template <typename T, int N> struct CircularQueue {
    int Size;
    int Head; // the newest entry
    int Tail; // the oldest entry
    int MaxSize;
    T Entries[N];

    CircularQueue() : Size(0), Head(-1), Tail(0), MaxSize(N), Entries() {}
};

class ActionQueue : public UTL::Listable<ActionQueue, 32>,
                    public UTL::Instanceable<HACTIONQUEUE__ *, ActionQueue, 32> {
public:
    enum eState {
        AQS_DISABLED = 0,
        AQS_ENABLED = 1,
    };

    explicit ActionQueue(bool required);
    ActionQueue(int port, unsigned int configKey, const char *name, bool required);
    ~ActionQueue();
    // The queue deletes its mapping, so a copy would delete it twice.
    ActionQueue(const ActionQueue &) = delete;
    ActionQueue &operator=(const ActionQueue &) = delete;

    void SetConfig(unsigned int key, const char *name);
    void SetPort(int port);
    int GetPort() const { return mPort; }
    void Enable(bool enable);
    bool IsEnabled() const { return mState > 0; }
    bool IsConnected() const { return mPort >= 0 && mConnected; }
    bool IsEmpty() const { return fQueue.Size == 0; }
    bool IsRequired() const { return mRequired; }
    bool IsActive() const { return mActivationTime.IsSet(); }
    unsigned int GetControllerTypeMask() const;
    InputMapping *GetMappings() const { return mMappings; }
    const char *GetName() const { return mQueueName; }
    int GetUniqueID() const { return mUniqueID; }
    // Makes the next full device pass adopt the current values without firing actions.
    void SetDebouncing(bool on) { mDebouncing = on; }

    ActionRef GetAction();
    void PopAction();
    void Flush();
    bool ReceiveAction(ActionData &action, bool printName);

    void IO_SetConnected(bool connected);
    void IO_Flush();
    void IO_UpdateFromDevice();
    void FetchCurrentValues(InputDevice *device);

    static ActionQueue *FindActionQueue(int id);
    static void BeginRideroFrame();
    static void EndRideroFrame();

    CircularQueue<ActionData, 50> fQueue;
    int mPort;
    eState mState;
    // Owned; null while there is no usable port, device or configuration.
    InputMapping *mMappings;
    Attrib::Gen::controller mAttributes;
    // Not owned.
    const char *mQueueName;
    int mUniqueID;
    bool mConnected;
    bool mRequired;
    Timer mActionTime;
    // Zero while inactive; IsActive tests nothing else.
    Timer mActivationTime;
    bool mDebouncing;

    static bool sInRideroFrame;
    // Debug switch: print the names of changing actions as they arrive.
    static bool sPrintActions;
    static Timer mLastAnyActionTime;

private:
    void Init(int port, const Attrib::Gen::controller &attrs);
    void OnActivationChange();
    static int AssignUniqueID();
};
