/*
 * Turns the scalar values of a controller into game actions and holds them in a ring for one
 * consumer. Each poll fetches the mapped values, compares them with the previous ones and passes
 * what changed to ReceiveAction, the one place where entries are added. Plug, unplug and flush
 * notices, and replayed log records, take the same path, so they meet the same checks. While no
 * replay runs, ReceiveAction also logs what it accepts; BeginRideroFrame reads those records back
 * and EndRideroFrame writes the mark that ends a frame.
 */
#include "Input/ActionQueue.hpp"

#include "Input/ActionNames.hpp"
#include "Input/IOModule.hpp"
#include "Input/InputDevice.hpp"
#include "Input/InputMapping.hpp"
#include "Nokra/bPrintf.hpp"

#include <cmath>
#include <cstring>

bool ActionQueue::sInRideroFrame = false;
bool ActionQueue::sPrintActions = false;
Timer ActionQueue::mLastAnyActionTime;

ActionQueue::ActionQueue(bool required)
    : mPort(-1), mState(AQS_ENABLED), mMappings(nullptr),
      mAttributes(static_cast<const Attrib::Collection *>(nullptr)), mQueueName("Unnamed"), mUniqueID(-1),
      mConnected(false), mRequired(required), mDebouncing(false) {
    // Listed already: -1 keeps this queue out of its own search.
    mUniqueID = AssignUniqueID();
}

ActionQueue::ActionQueue(int port, unsigned int configKey, const char *name, bool required)
    : ActionQueue(required) {
    // Set before SetConfig, which passes mPort on to Init as the port to bind.
    mPort = port;
    SetConfig(configKey, name);
}

ActionQueue::~ActionQueue() {
    delete mMappings;
    mMappings = nullptr;
}

// Gives the lowest id not in use, so the id of a destroyed queue is handed out again: with 0 and 2
// taken, the next queue gets 1. Replay finds queues by this id, so it depends on the order in
// which they are created and destroyed.
int ActionQueue::AssignUniqueID() {
    int id = 0;
    while (FindActionQueue(id)) {
        ++id;
    }
    return id;
}

ActionQueue *ActionQueue::FindActionQueue(int id) {
    for (ActionQueue *q : GetList()) {
        if (q->mUniqueID == id) {
            return q;
        }
    }
    return nullptr;
}

void ActionQueue::SetConfig(unsigned int key, const char *name) {
    if (name) {
        // Only the pointer is kept, so the name must outlive the queue.
        mQueueName = name;
    }
    Attrib::Gen::controller attrs(static_cast<Attrib::Key>(key));
    Init(mPort, attrs);
}

void ActionQueue::SetPort(int port) {
    // A copy, because Init assigns to mAttributes while it still holds its argument by reference.
    Attrib::Gen::controller attrs(mAttributes);
    Init(port, attrs);
}

void ActionQueue::Init(int port, const Attrib::Gen::controller &attrs) {
    if (port == mPort && attrs.GetConstCollection() == mAttributes.GetConstCollection()) {
        return;
    }
    mPort = port;
    mAttributes = attrs;
    // The mapping belongs to one device and one configuration, so a change of either discards it.
    // It stays null without a port, a configuration or a device, and then the queue cannot become
    // active.
    delete mMappings;
    mMappings = nullptr;
    if (port >= 0 && mAttributes.GetConstCollection()) {
        InputDevice *device = IOModule::GetIOModule().GetDevice(port);
        if (device) {
            mMappings = new InputMapping(device, mAttributes.GetConstCollection());
        }
    }
    OnActivationChange();
}

void ActionQueue::Enable(bool enable) {
    eState state = enable ? AQS_ENABLED : AQS_DISABLED;
    if (state != mState) {
        // A real change of state drops waiting actions; enabling an enabled queue keeps them.
        mState = state;
        Flush();
    }
    OnActivationChange();
}

unsigned int ActionQueue::GetControllerTypeMask() const {
    if (!mAttributes.GetConstCollection()) {
        return 0;
    }
    uint32_t mask = 0;
    return mAttributes.ControllerTypeMask(mask) ? mask : 0;
}

ActionRef ActionQueue::GetAction() {
    if (fQueue.Size < 1) {
        return ActionRef();
    }
    // Points into the ring itself. The entry stays queued until PopAction, and later actions may
    // overwrite its place, so copy whatever must last.
    return ActionRef(&fQueue.Entries[fQueue.Tail]);
}

void ActionQueue::PopAction() {
    if (fQueue.Size > 0) {
        fQueue.Tail = (fQueue.Tail + 1) % fQueue.MaxSize;
        --fQueue.Size;
    }
}

void ActionQueue::Flush() {
    fQueue.Size = 0;
    // With Head at -1 the next action lands in entry 0, where Tail already points.
    fQueue.Head = -1;
    fQueue.Tail = 0;
    if (mMappings) {
        for (InputMapEntry &e : mMappings->GetEntries()) {
            // A value of -1 means unknown. A press needs an earlier value from 0 up to 0.5, so a
            // button held through a flush does not fire again until it has been seen released.
            e.PreviousValue = -1.0f;
            e.CurrentValue = -1.0f;
        }
    }
}

bool ActionQueue::ReceiveAction(ActionData &action, bool printName) {
    if (action.slot != mPort) {
        return false;
    }
    // Ids come from devices and from replayed logs; only game actions queue.
    if (action.id < 0 || action.id >= MAX_ACTIONID) {
        return false;
    }
    Timer now = ActionGetRealTime();
    if (action.id != ACTION_UNPLUGGED) {
        // Shared by the queues: an unplug is not counted as activity, while every other accepted
        // action is.
        mLastAnyActionTime = now;
    }
    if (IActionRecorder *recorder = ActionGetRecorder()) {
        if (!recorder->IsReplaying()) {
            uint32_t bits;
            // The float is logged as its raw bits so that replay gets exactly the same value.
            // BeginRideroFrame must read the same three fields in this order and with these
            // widths.
            std::memcpy(&bits, &action.data, sizeof(bits));
            recorder->AddData(static_cast<uint32_t>(mUniqueID) & 0xFF, 8, RIDERO_CHANNEL_JOYEVENTS);
            recorder->AddData(static_cast<uint32_t>(action.id) & 0xFF, 8, RIDERO_CHANNEL_JOYEVENTS);
            recorder->AddData(bits, 32, RIDERO_CHANNEL_JOYEVENTS);
        }
    }
    if (printName && sPrintActions) {
        const char *name = getActionIDString(action.id);
        bPrintf("%s: %s %f\n", mQueueName ? mQueueName : "Unnamed", name ? name : "(unnamed action)",
                static_cast<double>(action.data));
    }
    switch (action.id) {
    case ACTION_UNPLUGGED:
        // The flush comes before the append below, so the notice itself survives as the first
        // entry the consumer sees. OnActivationChange reads mConnected and so has to follow its
        // update.
        Flush();
        mConnected = false;
        OnActivationChange();
        break;
    case ACTION_PLUGGED:
        Flush();
        mConnected = true;
        OnActivationChange();
        break;
    case ACTION_FLUSH:
        Flush();
        break;
    default:
        break;
    }
    mActionTime = now;
    fQueue.Head = fQueue.Head + 1 > fQueue.MaxSize - 1 ? 0 : fQueue.Head + 1;
    ++fQueue.Size;
    // A full ring gives up its oldest entry. With 50 entries held and Head at 49, the next action
    // wraps Head to 0, moves Tail from 0 to 1 and takes the place of entry 0.
    if (fQueue.Size > fQueue.MaxSize) {
        fQueue.Tail = (fQueue.Tail + 1) % fQueue.MaxSize;
        fQueue.Size = fQueue.MaxSize;
    }
    fQueue.Entries[fQueue.Head] = action;
    return true;
}

void ActionQueue::OnActivationChange() {
    bool active = IsEnabled() && IsConnected() && mMappings;
    // The activation time doubles as the active flag, so it is written only when the state flips
    // and keeps the moment at which the queue became active.
    if (active != mActivationTime.IsSet()) {
        mActivationTime.PackedTime = active ? ActionGetRealTime().PackedTime : 0;
        // A clock that stands at 0 still marks the queue as active.
        if (active && !mActivationTime.IsSet()) {
            mActivationTime.PackedTime = 1;
        }
    }
}

void ActionQueue::IO_SetConnected(bool connected) {
    if (mPort >= 0 && connected != mConnected) {
        // mConnected is not set here; it changes when ReceiveAction handles the notice, which also
        // logs and queues it. The slot is the queue's own port, so the slot check passes.
        ActionData a(connected ? ACTION_PLUGGED : ACTION_UNPLUGGED, 0.0f, mPort);
        ReceiveAction(a, false);
    }
}

void ActionQueue::IO_Flush() {
    if (mPort >= 0) {
        ActionData a(ACTION_FLUSH, 0.0f, mPort);
        ReceiveAction(a, false);
    }
}

void ActionQueue::FetchCurrentValues(InputDevice *device) {
    // The caller must have checked mMappings and the device, as IO_UpdateFromDevice does.
    InputMapping::EntryList &entries = mMappings->GetEntries();
    int numScalars = device->GetNumDeviceScalar();
    auto valid = [numScalars](int i) { return i >= 0 && i < numScalars; };
    auto value = [device](int i) { return *device->fDeviceScalar[i].fCurrentValue; };
    // Scalars that a held modifier claims for its combinations.
    std::vector<bool> consumed(numScalars > 0 ? static_cast<size_t>(numScalars) : 0u, false);
    auto rule = [](InputMapEntry &e, float x) {
        switch (e.UpdateType) {
        case kUpdate: {
            // Stretches the span between the dead zones to 0..1. With both at 0.1, r is 0.8: a
            // reading of 0.5 gives 0.5, 0.05 gives 0 and 0.95 gives 1. Zones that leave no span
            // give 0.
            float r = 1.0f - e.UpperDZ - e.LowerDZ;
            float c = 0.0f;
            if (r > 1e-6f) {
                c = (x - e.LowerDZ) / r;
                c = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
            }
            e.CurrentValue = c;
            return true;
        }
        case kPress:
        case kRelease:
            e.CurrentValue = x >= 0.5f ? 1.0f : 0.0f;
            return x >= 0.5f;
        case kAnalogPress:
        case kAnalogRelease:
            e.CurrentValue = x >= e.LowerDZ ? 1.0f : 0.0f;
            return x >= e.LowerDZ;
        case kCenterControl:
        default:
            return false;
        }
    };
    // Combinations go first because their claims decide which plain entries may read a scalar.
    // DeviceScalarIndex is the modifier here and ComboDeviceScalarIndex the scalar it modifies.
    for (InputMapEntry &e : entries) {
        if (e.ComboDeviceScalarIndex == -1) {
            continue;
        }
        if (!valid(e.DeviceScalarIndex) || !valid(e.ComboDeviceScalarIndex)) {
            e.PreviousValue = -1.0f;
            e.CurrentValue = -1.0f;
            continue;
        }
        if (value(e.DeviceScalarIndex) > 0.5f) {
            bool matched = rule(e, value(e.ComboDeviceScalarIndex));
            // A held modifier claims the other scalar even if the rule does not match, but gives
            // up its own plain action only on a match.
            consumed[static_cast<size_t>(e.ComboDeviceScalarIndex)] = true;
            if (matched) {
                consumed[static_cast<size_t>(e.DeviceScalarIndex)] = true;
            }
        } else {
            e.CurrentValue = 0.0f;
        }
    }
    for (InputMapEntry &e : entries) {
        if (e.ComboDeviceScalarIndex != -1) {
            continue;
        }
        if (!valid(e.DeviceScalarIndex)) {
            e.PreviousValue = -1.0f;
            e.CurrentValue = -1.0f;
            continue;
        }
        // The entry keeps its last value, so being claimed by a combination does not look like a
        // press or a release.
        if (consumed[static_cast<size_t>(e.DeviceScalarIndex)]) {
            continue;
        }
        rule(e, value(e.DeviceScalarIndex));
    }
}

void ActionQueue::IO_UpdateFromDevice() {
    if (!mMappings || !IsEnabled() || mPort < 0) {
        return;
    }
    InputDevice *device = IOModule::GetIOModule().GetDevice(mPort);
    if (!device) {
        return;
    }
    FetchCurrentValues(device);
    InputMapping::EntryList &entries = mMappings->GetEntries();
    size_t runStart = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        InputMapEntry &e = entries[i];
        // Entries of one action must stand next to each other, since the search for a stronger
        // value below covers only this run.
        if (i == 0 || e.Action != entries[runStart].Action) {
            runStart = i;
        }
        if (mDebouncing) {
            // Takes the present values as the starting point, so whatever is held now fires
            // nothing. The flag lasts for one full pass.
            e.PreviousValue = e.CurrentValue;
            continue;
        }
        float c = e.CurrentValue;
        float p = e.PreviousValue;
        if (c < 0.0f) {
            continue;
        }
        if (std::fabs(c - p) <= 1e-6f) {
            continue;
        }
        if (e.UpdateType == kUpdate) {
            // When several inputs drive one action, a change is reported only if no other input of
            // the run is larger: with a key at 1.0, a stick moving to 0.4 is dropped. Equal values
            // do not block each other.
            bool stronger = false;
            for (size_t j = runStart; j < entries.size() && entries[j].Action == e.Action; ++j) {
                if (j != i && entries[j].UpdateType == kUpdate && entries[j].CurrentValue > c) {
                    stronger = true;
                    break;
                }
            }
            if (stronger) {
                e.PreviousValue = c;
                continue;
            }
        }
        bool fire = false;
        switch (e.UpdateType) {
        case kUpdate:
            fire = true;
            break;
        case kPress:
        case kAnalogPress:
            fire = c >= 0.5f && p >= 0.0f && p < 0.5f;
            break;
        case kRelease:
        case kAnalogRelease:
            fire = c < 0.5f && p >= 0.5f;
            break;
        default:
            break;
        }
        if (fire) {
            ActionData a(e.Action, c, device->fDeviceIndex);
            // The first value after a flush has no known predecessor and is not printed.
            ReceiveAction(a, p != -1.0f);
        }
        e.PreviousValue = c;
    }
    mDebouncing = false;
}

void ActionQueue::BeginRideroFrame() {
    sInRideroFrame = true;
    IActionRecorder *recorder = ActionGetRecorder();
    // The replay may end inside a frame; stop reading then.
    while (recorder && recorder->IsReplaying()) {
        int32_t queueId = recorder->GetSignedData(8, RIDERO_CHANNEL_JOYEVENTS);
        // The frame mark 0xFF reads back as -1, which no listed queue uses as its id.
        if (queueId == -1 || !recorder->IsReplaying()) {
            break;
        }
        uint32_t actionId = recorder->GetData(8, RIDERO_CHANNEL_JOYEVENTS);
        uint32_t bits = recorder->GetData(32, RIDERO_CHANNEL_JOYEVENTS);
        if (!recorder->IsReplaying()) {
            break; // the log ended inside the record
        }
        ActionQueue *q = FindActionQueue(queueId);
        if (!q || actionId >= MAX_ACTIONID) {
            // A damaged log: the record is read in full and dropped.
            bPrintf("Input: replayed action %u for queue %d refused\n", actionId, static_cast<int>(queueId));
            continue;
        }
        float data;
        std::memcpy(&data, &bits, sizeof(data));
        // Stamped with the queue's current port, not a logged one, so ReceiveAction's slot check
        // passes.
        ActionData a(static_cast<int>(actionId), data, q->mPort);
        q->ReceiveAction(a, false);
    }
}

void ActionQueue::EndRideroFrame() {
    IActionRecorder *recorder = ActionGetRecorder();
    if (recorder && !recorder->IsReplaying()) {
        // Ends the frame's records. Without it BeginRideroFrame would take the next frame's
        // actions as part of this one.
        recorder->AddData(0xFFu, 8, RIDERO_CHANNEL_JOYEVENTS);
    }
    sInRideroFrame = false;
}
