#pragma once
// What the file-system contract suite (FileSystemContract.cpp) needs from a system: its file system on
// scripted primitives, a fresh folder for each test, and the means to make and look at files there without
// the code under test. Names below the folder are UTF-8 with "/" between them.

#include "platform/FileSystem.h"
#include "tests/files/ScriptedPrimitives.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace fennelpad::filetest {

class Harness {
public:
    virtual ~Harness() = default;

    // The adapter's file system, on script()'s primitives.
    virtual platform::FileSystem& files() = 0;
    virtual ScriptedPrimitives& script() = 0;
    // The path of a name below the test's folder, as the port takes it.
    virtual std::u16string path(const std::string& name) = 0;
    // The same as the system's primitives take it, for script().
    virtual files::NativePath native(const std::string& name) = 0;
    // Whether the system takes names that differ only in case for one name.
    virtual bool namesIgnoreCase() = 0;
    // How long a name in a folder may be, in the characters the system counts.
    virtual std::size_t longestName() = 0;

    virtual void put(const std::string& name, const std::string& bytes) = 0;
    // The file's bytes, or "<missing>".
    virtual std::string read(const std::string& name) = 0;
    virtual void makeFolder(const std::string& name) = 0;
    // The names in a folder ("" for the test's own).
    virtual std::set<std::string> entries(const std::string& folder) = 0;
    // Which file the name holds: the same after a write in place, another after a rename into place.
    virtual std::string identity(const std::string& name) = 0;
    virtual void makeHardLink(const std::string& name, const std::string& existing) = 0;
    // A symbolic link to `target` (relative to the link's folder); false where the system makes none.
    virtual bool makeSymlink(const std::string& name, const std::string& target, bool folder) = 0;
    virtual bool isSymlink(const std::string& name) = 0;
    // What of a file's permissions and attributes a save keeps, as text; and a file given ones that are
    // not a new file's, which it may still write.
    virtual std::string permissions(const std::string& name) = 0;
    virtual void giveUnusualPermissions(const std::string& name) = 0;
    // Its last write this many seconds ago.
    virtual void age(const std::string& name, int seconds) = 0;
    // The folder takes no new file, while its files may still be written; binds what unprivileged runs.
    virtual void lockFolder(const std::string& name) = 0;

    // Runs the body as an ordinary user, so that permissions bind, in a child process where the system
    // needs one; what the body returns comes back.
    virtual std::string unprivileged(const std::function<std::string()>& body) = 0;
    // Runs setup and then the body with the folder `name` (made here) on a disk of `bytes` bytes, which
    // holds what setup puts there; the body runs as unprivileged runs it when asked.
    virtual std::string onSmallDisk(const std::string& name, std::uint64_t bytes, const std::function<void()>& setup,
                                    const std::function<std::string()>& body, bool asOrdinaryUser) = 0;
    // Why the last onSmallDisk could not run, or empty.
    virtual std::string smallDiskMissing() { return {}; }
};

// Each system's test program defines this.
std::unique_ptr<Harness> makeHarness();

}  // namespace fennelpad::filetest
