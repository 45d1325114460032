// What a start does with each answer an adapter's single-instance lock can give.
#include "platform/InstanceLock.h"

#include <gtest/gtest.h>

namespace fennelpad::platform {
namespace {

TEST(InstanceLockRule, OnlyALockThatAnotherInstanceHoldsStopsAStart) {
    struct Case {
        const char* what;
        InstanceLockState lock;
        bool anotherRuns;
    };
    const Case cases[] = {
        {"taken by this start", InstanceLockState::Taken, false},
        {"held by a live instance", InstanceLockState::HeldByAnother, true},
        {"no lock to be had: the program runs unguarded", InstanceLockState::NotToBeHad, false},
    };
    for (const Case& c : cases) EXPECT_EQ(anotherInstanceRuns(c.lock), c.anotherRuns) << c.what;
}

}  // namespace
}  // namespace fennelpad::platform
