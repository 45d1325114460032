#include "platform/fake/TempFolder.h"

#include <random>
#include <stdexcept>

namespace fennelpad::fake {

// create_directory fails on a name that exists, so a name is taken by one caller only.
std::filesystem::path freshTempFolder(const std::string& prefix) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto path = std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(random()));
        if (std::filesystem::create_directory(path)) return path;
    }
    throw std::runtime_error("no temporary folder could be made");
}

}  // namespace fennelpad::fake
