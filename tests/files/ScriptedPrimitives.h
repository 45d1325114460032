#pragma once
// A system's own file primitives with a few of their answers scripted, for what a test cannot make the
// system do: a folder that takes no new file while its files may be written (Windows run by root), a disk
// that fills up (Windows), a name another program takes just before a new file would take it. Everything
// else goes to the system as it is.

#include "platform/files/FilePrimitives.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>

namespace fennelpad::filetest {

class ScriptedPrimitives : public files::Primitives {
public:
    // `allocated` tells how much of the disk an open file takes, as the system reports it.
    ScriptedPrimitives(files::Primitives& system, std::function<std::uint64_t(files::FileHandle)> allocated);

    // From now on the disk has `bytes` more room: what a write, a reservation or a longer length would take
    // beyond that fails as the system's full disk does, a write after putting down what fits.
    void limitRoom(std::uint64_t bytes) { room_ = bytes; }
    void unlimitedRoom() { room_.reset(); }
    // The folder (with its separator) refuses new files, as one the user may not write does.
    void refuseNewFilesIn(const files::NativePath& folder) { closedFolders_.insert(folder); }
    // As on a file system that has no files without a name (new files then go through a temporary).
    void withoutNamelessFiles() { namelessFiles_ = false; }
    // Runs once, just before a new file takes its name.
    void beforeNaming(std::function<void()> action) { beforeNaming_ = std::move(action); }

    std::string display(files::NativeView path) override { return system_.display(path); }
    std::string reason(files::SystemError error) override { return system_.reason(error); }
    files::SystemError code(files::Reason reason) override { return system_.code(reason); }
    bool isSeparator(files::NativeChar c) override { return system_.isSeparator(c); }
    std::size_t longestName() override { return system_.longestName(); }
    std::size_t longestPath() override { return system_.longestPath(); }
    std::uint64_t randomNumber() override { return system_.randomNumber(); }
    files::Kind nameKind(files::NativeView path) override { return system_.nameKind(path); }
    files::NativePath followLink(files::NativeView path) override { return system_.followLink(path); }
    files::Facts facts(files::NativeView path) override { return system_.facts(path); }
    files::Facts facts(files::FileHandle file) override { return system_.facts(file); }
    files::Result mayWrite(files::NativeView path) override { return system_.mayWrite(path); }
    void listNames(files::NativeView folder, files::NativeView prefix,
                   const std::function<void(files::NativeView)>& each) override {
        system_.listNames(folder, prefix, each);
    }
    files::Opened createNew(files::NativeView path) override;
    files::Opened createAnonymous(files::NativeView folder) override;
    files::Opened openForWriting(files::NativeView path) override { return system_.openForWriting(path); }
    files::Result writeAt(files::FileHandle file, std::uint64_t offset, std::string_view bytes) override;
    files::Result reserve(files::FileHandle file, std::uint64_t length) override;
    files::Result length(files::FileHandle file, std::uint64_t& length) override {
        return system_.length(file, length);
    }
    files::Result setLength(files::FileHandle file, std::uint64_t length) override;
    files::Result flush(files::FileHandle file) override { return system_.flush(file); }
    files::Result close(files::FileHandle file) override { return system_.close(file); }
    files::Result givePermissions(files::FileHandle file, std::uint32_t permissions) override {
        return system_.givePermissions(file, permissions);
    }
    std::uint32_t newFilePermissions() override { return system_.newFilePermissions(); }
    std::uint32_t privatePermissions() override { return system_.privatePermissions(); }
    bool giveOwner(files::FileHandle file, files::NativeView old) override { return system_.giveOwner(file, old); }
    files::Result replaceName(files::NativeView from, files::NativeView to) override {
        return system_.replaceName(from, to);
    }
    files::Result moveOver(files::NativeView from, files::NativeView to) override { return system_.moveOver(from, to); }
    files::Result moveToNewName(files::NativeView from, files::NativeView to) override;
    files::Result nameAnonymous(files::FileHandle file, files::NativeView to) override;
    void remove(files::NativeView path) override { system_.remove(path); }
    void syncFolder(files::NativeView folder) override { system_.syncFolder(folder); }

private:
    bool refusesNewFilesIn(files::NativeView path);
    // The room the file would take to reach `end`, past what it holds already.
    std::uint64_t growth(files::FileHandle file, std::uint64_t end);
    files::Result noRoom() { return {files::Outcome::NoRoom, system_.code(files::Reason::NoRoom)}; }
    void runBeforeNaming();

    files::Primitives& system_;
    std::function<std::uint64_t(files::FileHandle)> allocated_;
    std::optional<std::uint64_t> room_;
    std::set<files::NativePath> closedFolders_;
    std::function<void()> beforeNaming_;
    bool namelessFiles_ = true;
};

}  // namespace fennelpad::filetest
