/*
 * Takes one snapshot of what static initialisation registered and checks it later from tests.
 * Record walks the input-device factory list, reads the action queue tables and type handlers, and
 * passes the same State to RecordPhysics and RecordSim for their parts. Get hands the result out
 * read-only, so Record has to run before the tests that read it; until then they would see the
 * defaults of State.
 */
#include <gtest/gtest.h>

#include "AttribSys/AttribGenerated.hpp"
#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Input/ActionQueue.hpp"
#include "Input/GameDevice.hpp"
#include "Input/InputDevice.hpp"
#include <cstring>

#include "Misc/Startup.hpp"
#include "Nokra/bStringHash.hpp"
#include "SourceLists/BeforeMain.hpp"
#include "UCOM/UCOMFactory.hpp"

extern InstructionRange gConstructors_zPhysicsBehaviors;
extern InstructionRange gConstructors_zWorld;

namespace BeforeMain {

namespace {

using DeviceFactory = UCOM::Factory<int, InputDevice, UCrc32>;

// Gives gEarlier a constructor to carry. Record recognises that prototype by its address.
InputDevice *NoDevice(int) {
    return nullptr;
}

// Registered by this unit before the default-priority initialisers run, so it
// stands for the prototypes of units initialised earlier than the main unit.
__attribute__((init_priority(1000))) DeviceFactory::Prototype gEarlier(UCrc32("EarlierDevice"), &NoDevice);

State gState;

} // namespace

// Meant for a single call: the pointers keep their first match, but the key vectors filled by
// RecordPhysics and RecordSim are appended to, so a second call would double them.
void Record() {
    for (const DeviceFactory::Prototype *p = DeviceFactory::mHead; p; p = p->mTail) {
        // The null check keeps the match nearest the head if the name occurs twice.
        if (p->mSignature == UCrc32("GameDevice") && !gState.mGameDevice) {
            gState.mGameDevice = p;
            gState.mConstructor = reinterpret_cast<const void *>(p->mConstructor);
            gState.mGameDeviceFirst = p == DeviceFactory::mHead;
        }
        // This test follows the one above, so the flag is set only if "GameDevice" was met at or
        // before this node, that is, nearer the head.
        if (p == &gEarlier && gState.mGameDevice)
            gState.mEarlierBehind = true;
    }
    gState.mQueues = UTL::Listable<ActionQueue, 32>::Count();
    // Capacity is taken beside the count because an empty list can still have its storage
    // reserved.
    gState.mQueueRoom = UTL::Listable<ActionQueue, 32>::GetList().capacity();
    gState.mHandles = UTL::Instanceable<HACTIONQUEUE__ *, ActionQueue, 32>::InstanceCount();
    gState.mHandleRoom = UTL::Instanceable<HACTIONQUEUE__ *, ActionQueue, 32>::_mList.capacity();
    gState.mLastAnyActionTime = ActionQueue::mLastAnyActionTime.GetPackedTime();
    gState.mRefSpecHandler = Attrib::TypeDesc::Lookup(Attrib::StringToKey("Attrib::RefSpec"));
    gState.mUnderscoreHandler = Attrib::TypeDesc::Lookup(Attrib::StringToKey("Attrib_RefSpec"));
    // Just the head is stored; the test follows mNext from it later.
    gState.mCodeRanges = gGlobalConstructors;
    RecordPhysics(gState);
    RecordSim(gState);
}

const State &Get() {
    return gState;
}

namespace {

TEST(MainUnit, InputDeviceIsRegisteredInFrontOfEarlierOnes) {
    const State &s = Get();
    ASSERT_NE(s.mGameDevice, nullptr);
    EXPECT_EQ(s.mConstructor, reinterpret_cast<const void *>(&GameDevice::Construct));
#ifndef TW_SHARED_GAME
    // With the game in a shared library (the sanitizer build) all of its
    // initialisers run before this program's, so nothing here is earlier.
    EXPECT_TRUE(s.mGameDeviceFirst);
    EXPECT_TRUE(s.mEarlierBehind);
#endif
    EXPECT_EQ(UCrc32("GameDevice"), UCrc32(stringhash32("GameDevice")));
}

TEST(MainUnit, ActionQueueTablesStartEmptyWithRoomFor32) {
    const State &s = Get();
    EXPECT_EQ(s.mQueues, 0u);
    EXPECT_EQ(s.mQueueRoom, 32u);
    EXPECT_EQ(s.mHandles, 0u);
    EXPECT_EQ(s.mHandleRoom, 32u);
    // State starts this field at -1, so a zero here was really read by Record.
    EXPECT_EQ(s.mLastAnyActionTime, 0);
}

TEST(MainUnit, TypeHandlersAreReadyUnderTheirTypeNames) {
    const State &s = Get();
    ASSERT_NE(s.mRefSpecHandler, nullptr);
    EXPECT_EQ(s.mUnderscoreHandler, nullptr);
    // The handler of entry 17 of the table, Attrib_RefSpec.
    EXPECT_EQ(Attrib::kTypeHandlerIds[17], Attrib::StringToKey("Attrib::RefSpec"));
    EXPECT_EQ(s.mRefSpecHandler, Attrib::kTypeHandlers[17]);
    // The physics behaviours' and the world units record their
    // initialisers' code, once each, in the order they ran.
    int physics = 0, world = 0, ranges = 0;
    // Each comparison adds 0 or 1, so a range listed twice would give 2, and a range of another
    // unit would raise the total above 2.
    for (const InstructionRange *r = static_cast<const InstructionRange *>(s.mCodeRanges); r; r = r->mNext) {
        physics += r == &gConstructors_zPhysicsBehaviors;
        world += r == &gConstructors_zWorld;
        ++ranges;
    }
    EXPECT_EQ(physics, 1);
    EXPECT_EQ(world, 1);
    EXPECT_EQ(ranges, 2);
    EXPECT_EQ(gConstructors_zPhysicsBehaviors.mStart, reinterpret_cast<uintptr_t>(&InitzPhysicsBehaviors));
}

} // namespace
} // namespace BeforeMain

namespace BeforeMain {
namespace {

TEST(MainUnit, RecycledCodeRangesAreDroppedWithoutAWrite) {
    alignas(64) static unsigned char code[512];
    std::memset(code, 0xC3, sizeof(code));
    InstructionRange range = {reinterpret_cast<uintptr_t>(code), reinterpret_cast<uintptr_t>(code + 512),
                              nullptr};
    InstructionRange *list = &range;
    // The single 512-byte range is taken off the list, which leaves the head null, while its bytes
    // stay as filled.
    ReclaimCodeSpaceForFastMem(list, 32);
    EXPECT_EQ(list, nullptr);
    for (unsigned char c : code)
        ASSERT_EQ(c, 0xC3) << "the allocator wrote into the range";
}

} // namespace
} // namespace BeforeMain
