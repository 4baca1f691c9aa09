/*
 * Holds the library's global state and the shared half of the interface: memory, event ring,
 * device table and lifetime. CreateInstance sets the allocator first, because the interface, its
 * queue and its devices are allocated through it; Release gives it back last. On a frame, Update
 * empties the ring and lets the devices refill it, after which GetEvent drains it.
 */
#include "ovurcore/input/OvurInputImp.hpp"

#include "Nokra/bMemory.hpp"
#include "ovurcore/system/Timer.hpp"

#include <cstring>
#include <new>

namespace OvurInput {

Interface *gInterface = nullptr;
Qiv::Allocator::IAllocator *gAllocator = nullptr;
const char *gIOPModulePath = nullptr;

// Takes a reference on the new allocator after dropping the old one. Setting the same one again
// returns early, since releasing it first could destroy it. FreeMemSize goes by the current
// allocator, so it must not change while blocks are alive.
void SetAllocator(Qiv::Allocator::IAllocator *allocator) {
    if (allocator == gAllocator) {
        return;
    }
    ReleaseAllocator();
    gAllocator = allocator;
    if (gAllocator) {
        gAllocator->AddRef();
    }
}

void ReleaseAllocator() {
    if (gAllocator) {
        gAllocator->Release();
        gAllocator = nullptr;
    }
}

void *AllocateMemSize(const char *name, size_t size, int alignment) {
    using namespace Qiv::Allocator;
    if (!gAllocator) {
        return bMalloc(static_cast<int>(size), bMemoryAlignmentFlags(alignment));
    }
    // The two tags are linked through mNext, name first and then alignment, and live on the stack
    // for this call.
    TagValuePair align{};
    align.mTag = ATT_ALIGNMENT;
    align.mValue.mInt = alignment;
    align.mNext = nullptr;
    TagValuePair label{};
    label.mTag = ATT_NAME;
    label.mValue.mPointer = name;
    label.mNext = &align;
    return gAllocator->Alloc(size, &label);
}

void FreeMemSize(void *p, size_t size) {
    if (!p) {
        return;
    }
    if (gAllocator) {
        gAllocator->Free(p, size);
    } else {
        bFree(p);
    }
}

uint32_t ITimer::GetTime() {
    return TIMER_gettick();
}

Device::Device() : mInfo(), mCapabilities(), mData() {
    mInfo.mPlatform = PLATFORM_PS2;
    mInfo.mType = TYPE_UNKNOWN;
}

// At least two slots are needed, because one is kept as the write position. When the allocation
// fails, the pointers stay null and the queue accepts and returns nothing.
EventQueue::EventQueue(int size)
    : mQueueSize(size > 1 ? size : 2), mpQueue(nullptr), mpHead(nullptr), mpTail(nullptr) {
    void *block =
        AllocateMemSize("OvurInput::EventQueue", sizeof(Slot) * static_cast<size_t>(mQueueSize), 16);
    if (!block) {
        mQueueSize = 0;
        return;
    }
    mpQueue = static_cast<Slot *>(block);
    for (int i = 0; i < mQueueSize; ++i) {
        new (&mpQueue[i]) Slot();
        mpQueue[i].mpNext = &mpQueue[(i + 1) % mQueueSize];
    }
    mpHead = mpTail = mpQueue;
}

EventQueue::~EventQueue() {
    FreeMemSize(mpQueue, sizeof(Slot) * static_cast<size_t>(mQueueSize));
}

void EventQueue::AddEvent(const Event &e) {
    if (!mpHead) {
        return;
    }
    mpHead->mEvent = e;
    // The head stops short of the tail, as equal pointers mean empty. With 4 slots, 3 events can
    // be read; a fourth is written at the head but not published, and the next add overwrites it.
    if (mpHead->mpNext != mpTail) {
        mpHead = mpHead->mpNext;
    }
}

Event *EventQueue::GetEvent() {
    if (!mpTail || mpTail == mpHead) {
        return nullptr;
    }
    // Points into the ring, so the event must be used or copied before later adds reach its slot
    // again.
    Event *e = &mpTail->mEvent;
    mpTail = mpTail->mpNext;
    return e;
}

InterfaceImp::InterfaceImp(const ConfigOptions &options)
    : mOptions(options), mRefcount(1), mDevices(), mNumDevices(0), mpMouse(nullptr), mpKeyboard(nullptr),
      mpPad(nullptr), mpEventQueue(nullptr) {
    void *q = AllocateMemSize("OvurInput::EventQueue", sizeof(EventQueue), 16);
    if (q) {
        mpEventQueue = new (q) EventQueue(options.mEventQueueSize);
    }
}

InterfaceImp::~InterfaceImp() {
    DestroyDevices();
    if (mpEventQueue) {
        mpEventQueue->~EventQueue();
        FreeMemSize(mpEventQueue, sizeof(EventQueue));
        mpEventQueue = nullptr;
    }
}

void InterfaceImp::DestroyDevices() {
    while (mNumDevices > 0) {
        DeviceImp *d = mDevices[mNumDevices - 1];
        // Unregistering here shrinks the count, which ends the loop whatever the device's
        // destructor does.
        UnRegisterDevice(d);
        d->~DeviceImp();
        FreeMemSize(d, 0);
    }
}

int InterfaceImp::Release() {
    int count = --mRefcount;
    if (count <= 0) {
        if (gInterface == this) {
            gInterface = nullptr;
        }
        // The destructor is virtual, so the derived interface is torn down first. The allocator
        // goes last because it still has to free this object.
        this->~InterfaceImp();
        FreeMemSize(this, 0);
        ReleaseAllocator();
        return 0;
    }
    return count;
}

bool InterfaceImp::Update() {
    if (mpEventQueue) {
        mpEventQueue->Clear();
    }
    for (int i = 0; i < mNumDevices; ++i) {
        mDevices[i]->Update();
    }
    return true;
}

bool InterfaceImp::RegisterDevice(DeviceImp *device) {
    if (!device || mNumDevices >= kMaxDevices) {
        return false;
    }
    mDevices[mNumDevices++] = device;
    switch (device->mInfo.mType) {
    case Device::TYPE_PAD:
        mpPad = device;
        break;
    case Device::TYPE_KEYBOARD:
        mpKeyboard = device;
        break;
    case Device::TYPE_MOUSE:
        mpMouse = device;
        break;
    default:
        break;
    }
    return true;
}

void InterfaceImp::UnRegisterDevice(DeviceImp *device) {
    for (int i = 0; i < mNumDevices; ++i) {
        if (mDevices[i] == device) {
            // The last device fills the gap: removing A from A, B, C leaves C, B.
            mDevices[i] = mDevices[mNumDevices - 1];
            mDevices[--mNumDevices] = nullptr;
            break;
        }
    }
    if (mpPad == device) {
        mpPad = nullptr;
    }
    if (mpKeyboard == device) {
        mpKeyboard = nullptr;
    }
    if (mpMouse == device) {
        mpMouse = nullptr;
    }
}

Interface *Interface::CreateInstance(const ConfigOptions &options) {
    // Options count only for the call that creates the interface; later calls get the existing one
    // with its reference count unchanged.
    if (gInterface) {
        return gInterface;
    }
    SetAllocator(options.mAllocator);
    void *p = AllocateMemSize("OvurInput::Ps2Interface", sizeof(Ps2Interface), alignof(Ps2Interface));
    if (!p) {
        ReleaseAllocator();
        return nullptr;
    }
    gInterface = new (p) Ps2Interface(options);
    return gInterface;
}

bool EffectImp::Init(Device *device, Info *info) {
    mpDevice = device;
    if (info) {
        mInfo = *info;
    }
    mInUse = true;
    mStatus = STATUS_STOPPED;
    return true;
}

bool EffectImp::GetInfo(Info *info) {
    if (!info) {
        return false;
    }
    *info = mInfo;
    return true;
}

} // namespace OvurInput
