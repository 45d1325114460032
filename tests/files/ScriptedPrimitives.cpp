/*
 * Stands between a file system and its real primitives, answering some calls itself and passing
 * the rest on. Refused folders are checked before the system is asked, so no file appears. While
 * room is limited, writes, reservations and length changes all draw on one running balance,
 * measured by how far each takes the file past what it holds. Both ways of naming a new file first
 * run the one pending action.
 */
#include "tests/files/ScriptedPrimitives.h"

#include <algorithm>

namespace fennelpad::filetest {

using files::FileHandle;
using files::NativeView;
using files::Opened;
using files::Outcome;
using files::Result;

ScriptedPrimitives::ScriptedPrimitives(files::Primitives& system, std::function<std::uint64_t(FileHandle)> allocated)
    : system_(system), allocated_(std::move(allocated)) {}

// Cuts the path after its last separator, "/tmp/x/a" to "/tmp/x/", so only a folder recorded in
// that same spelling matches.
bool ScriptedPrimitives::refusesNewFilesIn(NativeView path) {
    std::size_t start = path.size();
    while (start > 0 && !system_.isSeparator(path[start - 1])) --start;
    return closedFolders_.count(files::NativePath(path.substr(0, start))) > 0;
}

std::uint64_t ScriptedPrimitives::growth(FileHandle file, std::uint64_t end) {
    std::uint64_t length = 0;
    system_.length(file, length);
    // Reserved space may exceed the length, so writing into it costs nothing more.
    const std::uint64_t held = std::max(length, allocated_(file));
    return end > held ? end - held : 0;
}

Opened ScriptedPrimitives::createNew(NativeView path) {
    if (refusesNewFilesIn(path)) return {files::kNoFile, {Outcome::Failed, system_.code(files::Reason::Denied)}};
    return system_.createNew(path);
}

Opened ScriptedPrimitives::createAnonymous(NativeView folder) {
    if (!namelessFiles_) return {files::kNoFile, {Outcome::Unsupported, 0}};
    if (closedFolders_.count(files::NativePath(folder)) > 0)
        return {files::kNoFile, {Outcome::Failed, system_.code(files::Reason::Denied)}};
    return system_.createAnonymous(folder);
}

Result ScriptedPrimitives::writeAt(FileHandle file, std::uint64_t offset, std::string_view bytes) {
    if (!room_) return system_.writeAt(file, offset, bytes);
    const std::uint64_t more = growth(file, offset + bytes.size());
    if (more <= *room_) {
        *room_ -= more;
        return system_.writeAt(file, offset, bytes);
    }
    // What fits goes down before the disk is full.
    const std::uint64_t fits = bytes.size() - (more - *room_);
    system_.writeAt(file, offset, bytes.substr(0, static_cast<std::size_t>(fits)));
    *room_ = 0;
    return noRoom();
}

Result ScriptedPrimitives::reserve(FileHandle file, std::uint64_t length) {
    if (!room_) return system_.reserve(file, length);
    // Whatever the system reserved is what the disk gives up; a reservation that took nothing did nothing.
    const std::uint64_t before = allocated_(file);
    const Result reserved = system_.reserve(file, length);
    if (!reserved.done()) return reserved;
    const std::uint64_t after = allocated_(file);
    const std::uint64_t taken = after > before ? after - before : 0;
    if (taken > *room_) return noRoom();
    *room_ -= taken;
    return reserved;
}

Result ScriptedPrimitives::setLength(FileHandle file, std::uint64_t length) {
    if (!room_) return system_.setLength(file, length);
    const std::uint64_t more = growth(file, length);
    // Refused whole, unlike a write. Shortening has a growth of 0 and gives no room back.
    if (more > *room_) return noRoom();
    *room_ -= more;
    return system_.setLength(file, length);
}

void ScriptedPrimitives::runBeforeNaming() {
    if (!beforeNaming_) return;
    // Taken out before it runs, so an action that itself names a file through here does not start
    // again.
    const std::function<void()> action = std::move(beforeNaming_);
    beforeNaming_ = nullptr;
    action();
}

Result ScriptedPrimitives::moveToNewName(NativeView from, NativeView to) {
    runBeforeNaming();
    return system_.moveToNewName(from, to);
}

Result ScriptedPrimitives::nameAnonymous(FileHandle file, NativeView to) {
    runBeforeNaming();
    return system_.nameAnonymous(file, to);
}

}  // namespace fennelpad::filetest
