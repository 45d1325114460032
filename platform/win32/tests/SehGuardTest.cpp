// The last net around the core's handlers: neither a C++ exception nor a structured exception leaves it.
#include "platform/win32/SehGuard.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace fennelpad::win32 {
namespace {

volatile int* nowhere = nullptr;
volatile int zero = 0;

TEST(SehGuard, StructuredExceptionsStopAtTheGuardAndTheProgramGoesOn) {
    struct Case {
        const char* name;
        void (*fault)();
        std::uint32_t code;
    };
    const Case cases[] = {
        {"access violation", [] { *nowhere = 1; }, 0xC0000005u},
        {"integer division by zero", [] { zero = 7 / zero; }, 0xC0000094u},
    };
    for (const Case& c : cases) {
        const std::uint32_t before = structuredExceptionsStopped();
        bool after = false;
        guarded([&] {
            c.fault();
            after = true;
        });
        EXPECT_FALSE(after) << c.name << ": the handler stops at the fault";
        EXPECT_EQ(structuredExceptionsStopped(), before + 1) << c.name;
        EXPECT_EQ(lastStructuredException(), c.code) << c.name;
    }
}

TEST(SehGuard, CppExceptionsStopInsideTheGuardAndNormalRunsAreUntouched) {
    const std::uint32_t before = structuredExceptionsStopped();
    int ran = 0;
    guarded([&] {
        ++ran;
        throw std::runtime_error("a handler's failure");
    });
    guarded([&] { ++ran; });
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(structuredExceptionsStopped(), before) << "C++ exceptions are not structured ones here";
    // C++ exceptions still work normally after the guard took a structured one.
    guarded([] { *nowhere = 2; });
    EXPECT_THROW(throw std::logic_error("after"), std::logic_error);
}

}  // namespace
}  // namespace fennelpad::win32
