// Prints the folder that programFolder finds, as UTF-16 code units in hex, for ProgramFolderTest.

#include "platform/Types.h"
#include "platform/posix/ProgramFolder.h"

#include <cstdio>

int main() {
    try {
        for (const char16_t unit : fennelpad::posix::programFolder()) {
            std::printf("%04X ", static_cast<unsigned>(unit));
        }
        return 0;
    } catch (const fennelpad::platform::Failure& failure) {
        std::printf("Failure: %s", failure.what());
        return 1;
    }
}
