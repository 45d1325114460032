#include "platform/posix/UserFolders.h"

#include "platform/posix/NativePath.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace fennelpad::posix {

namespace {

const char* homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return home;
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir && *entry->pw_dir == '/' ? entry->pw_dir : nullptr;
}

std::u16string folder(const char* variable, const char* fallbackBelowHome) {
    return fromNative(baseFolder(std::getenv(variable), homeFolder(), fallbackBelowHome));
}

}  // namespace

std::string baseFolder(const char* value, const char* home, const char* fallbackBelowHome) {
    std::string base;
    if (value && *value == '/') {
        base = value;
    } else if (home && *home == '/') {
        base = std::string(home) + "/" + fallbackBelowHome;
    } else {
        return {};
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base;
}

std::u16string userConfigFolder() { return folder("XDG_CONFIG_HOME", ".config"); }
std::u16string userDataFolder() { return folder("XDG_DATA_HOME", ".local/share"); }
std::u16string userStateFolder() { return folder("XDG_STATE_HOME", ".local/state"); }

}  // namespace fennelpad::posix
