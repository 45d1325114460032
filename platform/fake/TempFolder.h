#pragma once
// A new empty folder under the system's temporary folder, for a test's files.

#include <filesystem>
#include <string>

namespace fennelpad::fake {

std::filesystem::path freshTempFolder(const std::string& prefix);

}  // namespace fennelpad::fake
