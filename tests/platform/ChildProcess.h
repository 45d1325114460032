#pragma once
// Running a test's case in a child process, as another user when it needs one.

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

namespace fennelpad::test {

// The child's outcome comes back through a pipe; the parent's state (limits, user, mounts) is
// untouched. A child that does not end normally adds " (the child ended abnormally)".
std::string inChild(const std::function<std::string()>& body);

struct Account {
    uid_t uid = 0;
    gid_t gid = 0;
};

// The user "nobody", if the system has one.
std::optional<Account> nobody();

// Makes this process that user with no other groups; "" when done, otherwise why not.
std::string become(const Account& account);

}  // namespace fennelpad::test
