#include "platform/posix/ProgramFolder.h"

#include "platform/Types.h"
#include "platform/posix/NativePath.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/auxv.h>
#include <system_error>
#include <unistd.h>

namespace fennelpad::posix {

namespace {

std::string readProcFile(const char* name) {
    // Files under /proc report no length; they are read until they end.
    std::string text;
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

// The kernel refuses to give a link's text longer than PATH_MAX, but its list of mappings names the
// executable's file at any length. The mapping that holds the program's headers is that file's.
std::optional<std::string> executableFromMappings() {
    const unsigned long headers = ::getauxval(AT_PHDR);
    if (headers == 0) return std::nullopt;
    const std::string maps = readProcFile("/proc/self/maps");
    std::size_t start = 0;
    while (start < maps.size()) {
        std::size_t end = maps.find('\n', start);
        if (end == std::string::npos) end = maps.size();
        const std::string_view line(maps.data() + start, end - start);
        start = end + 1;

        unsigned long low = 0;
        unsigned long high = 0;
        if (std::sscanf(std::string(line.substr(0, 64)).c_str(), "%lx-%lx", &low, &high) != 2) continue;
        if (headers < low || headers >= high) continue;
        // The name follows five fields: addresses, permissions, offset, device and inode.
        std::size_t at = 0;
        for (int field = 0; field < 5; ++field) {
            at = line.find(' ', at);
            if (at == std::string_view::npos) return std::nullopt;
            at = line.find_first_not_of(' ', at);
            if (at == std::string_view::npos) return std::nullopt;
        }
        if (line[at] != '/') return std::nullopt;
        // A line break in a name is the only byte written as an octal escape.
        std::string path;
        for (std::size_t i = at; i < line.size(); ++i) {
            if (line.substr(i, 4) == "\\012") {
                path += '\n';
                i += 3;
            } else {
                path += line[i];
            }
        }
        return path;
    }
    return std::nullopt;
}

}  // namespace

std::string folderPart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    std::string_view folder = path.substr(0, slash);
    while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
    return folder.empty() ? std::string("/") : std::string(folder);
}

std::u16string programFolder() {
    // A deleted or replaced executable gets " (deleted)" after its name, which leaves its folder as is.
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t got = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (got < 0) {
            const int error = errno;
            if (error == ENAMETOOLONG) {
                if (const auto path = executableFromMappings()) return fromNative(folderPart(*path));
            }
            throw platform::Failure("cannot find the program's folder: " + std::generic_category().message(error));
        }
        if (static_cast<std::size_t>(got) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(got));
            return fromNative(folderPart(buffer));
        }
        // The text may have been cut to the buffer's length.
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace fennelpad::posix
