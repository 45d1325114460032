#include "platform/posix/UserFolders.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using fennelpad::posix::baseFolder;

// The variable counts only as an absolute path; otherwise the default below the home folder.
TEST(UserFolders, TheVariableWhenAbsoluteElseTheDefaultBelowHome) {
    const struct {
        const char* value;
        const char* home;
        std::string folder;
    } cases[] = {
        {"/srv/conf", "/home/u", "/srv/conf"},
        {"/srv/conf/", "/home/u", "/srv/conf"},
        {nullptr, "/home/u", "/home/u/.config"},
        {"", "/home/u", "/home/u/.config"},
        {"relative/conf", "/home/u", "/home/u/.config"},
        {nullptr, nullptr, ""},
        {nullptr, "not/absolute", ""},
        {"/", "/home/u", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(baseFolder(c.value, c.home, ".config"), c.folder)
            << (c.value ? c.value : "(unset)") << " / " << (c.home ? c.home : "(unset)");
}

}  // namespace
