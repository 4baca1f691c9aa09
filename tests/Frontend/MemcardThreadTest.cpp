// The thread and mutex objects handed to the memory-card library.

#include <gtest/gtest.h>

#include "Frontend/MemoryCard/MemcardThread.hpp"

namespace {

using Qiv::Memcard::MemcardMutex;
using Qiv::Memcard::MemcardThread;

// A new thread object already holds one reference, so AddRef gives 2 and the second Release gives
// 0. That last call destroys it, and t must not be touched afterwards.
TEST(MemcardThread, DefaultsAndReferenceCounts) {
    auto *t = new MemcardThread();
    EXPECT_EQ(t->GetStackSize(), 4096u);
    EXPECT_EQ(t->GetPriority(), 0);
    EXPECT_FALSE(t->IsActive());
    EXPECT_EQ(t->AddRef(), 2);
    EXPECT_EQ(t->Release(), 1) << "still alive";
    EXPECT_FALSE(t->IsActive());
    EXPECT_EQ(t->Release(), 0) << "destroyed, never started: no kernel call";
}

TEST(MemcardMutex, IsRecursiveAndCounted) {
    auto *m = new MemcardMutex();
    m->Lock();
    m->Lock();
    EXPECT_EQ(m->GetLockCount(), 2);
    m->Unlock();
    m->Unlock();
    EXPECT_EQ(m->GetLockCount(), 0);
    // CreateInstance returns a separate mutex with one reference owned by the caller, so a single
    // Release ends it.
    Ovurmc::IMutex *other = m->CreateInstance();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->Release(), 0);
    EXPECT_EQ(m->AddRef(), 2);
    EXPECT_EQ(m->Release(), 1);
    EXPECT_EQ(m->Release(), 0);
}

} // namespace
