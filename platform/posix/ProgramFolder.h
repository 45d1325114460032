#pragma once
// The folder that holds the running program, for the portable files kept beside it.

#include <string>
#include <string_view>

namespace fennelpad::posix {

// The folder of the program's executable as the kernel names it, converted with fromNative. It needs
// no permission to list any folder, and it works for a name that is not UTF-8 and for a path longer
// than PATH_MAX. Throws platform::Failure only when the kernel says nothing about the executable.
std::u16string programFolder();

// The folder part of a file's path: what comes before the last "/", without the "/" unless it is
// the root; "." for a bare name.
std::string folderPart(std::string_view path);

}  // namespace fennelpad::posix
