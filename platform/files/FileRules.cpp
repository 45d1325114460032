#include "platform/files/FileRules.h"

#include "platform/FileSystem.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

namespace fennelpad::files {

namespace {

using platform::Failure;

[[noreturn]] void fail(Primitives& os, const char* what, NativeView path, SystemError error) {
    throw Failure(std::string(what) + " \"" + os.display(path) + "\": " + os.reason(error));
}

[[noreturn]] void fail(Primitives& os, const char* what, NativeView path, const Result& result) {
    if (result.outcome == Outcome::NotAFile)
        throw Failure(std::string(what) + " \"" + os.display(path) + "\": not a regular file");
    fail(os, what, path, result.error);
}

[[noreturn]] void taken(Primitives& os, const char* what, NativeView path, SystemError error) {
    throw platform::NameTaken(std::string(what) + " \"" + os.display(path) + "\": " + os.reason(error));
}

void check(Primitives& os, const Result& result, const char* what, NativeView path) {
    if (!result.done()) fail(os, what, path, result);
}

NativePath ascii(std::string_view text) { return NativePath(text.begin(), text.end()); }

// Where the name begins after its folder (which keeps its separator); 0 for a name alone.
std::size_t nameStart(Primitives& os, NativeView path) {
    for (std::size_t i = path.size(); i > 0; --i)
        if (os.isSeparator(path[i - 1])) return i;
    return 0;
}

// ---- temporaries ----

constexpr std::string_view kMark = ".fennelpad-";
constexpr std::size_t kRandomLength = 6;
constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// A UTF-8 continuation byte, or the second half of a UTF-16 surrogate pair.
template <typename Char>
bool insideCharacter(Char c) {
    if constexpr (sizeof(Char) == 1)
        return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    else
        return c >= 0xDC00 && c <= 0xDFFF;
}

// The temporary's name must fit wherever the target's does: within the longest name, and its whole path
// within the longest path, so a long target name is shortened in it, between two characters (some file
// systems refuse a name that is not UTF-8, and Windows one that splits a surrogate pair).
NativePath temporaryPrefix(Primitives& os, std::size_t folderLength, NativeView name) {
    const std::size_t extra = 1 + kMark.size() + kRandomLength;
    const std::size_t nameRoom = os.longestName() > extra ? os.longestName() - extra : 0;
    const std::size_t pathRoom = os.longestPath() > extra ? os.longestPath() - extra : 0;
    std::size_t keep = std::min(name.size(), nameRoom);
    keep = folderLength >= pathRoom ? 0 : std::min(keep, pathRoom - folderLength);
    for (int back = 0; back < 3 && keep > 0 && keep < name.size() && insideCharacter(name[keep]); ++back) --keep;
    return ascii(".") + NativePath(name.substr(0, keep)) + ascii(kMark);
}

bool isRandomPart(NativeView part) {
    return part.size() == kRandomLength && std::all_of(part.begin(), part.end(), [](NativeChar c) {
               const auto code = static_cast<std::make_unsigned_t<NativeChar>>(c);
               return code < 0x80 && kLetters.find(static_cast<char>(code)) != std::string_view::npos;
           });
}

NativePath randomPart(Primitives& os) {
    std::uint64_t number = os.randomNumber();
    NativePath part;
    for (std::size_t i = 0; i < kRandomLength; ++i, number /= kLetters.size())
        part += static_cast<NativeChar>(kLetters[number % kLetters.size()]);
    return part;
}

class OpenFile {
public:
    OpenFile(Primitives& os, FileHandle file) : os_(os), file_(file) {}
    ~OpenFile() {
        if (file_ != kNoFile) os_.close(file_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    FileHandle get() const { return file_; }
    Result close() {
        const Result closed = os_.close(file_);
        file_ = kNoFile;
        return closed;
    }

private:
    Primitives& os_;
    FileHandle file_;
};

// A new file beside a target under a temporary name, open for writing. It goes with this object unless it
// took a name of its own.
class Temporary {
public:
    Temporary(Primitives& os, NativeView target) : os_(os) {
        const std::size_t start = nameStart(os, target);
        folder_ = NativePath(target.substr(0, start));
        prefix_ = temporaryPrefix(os, folder_.size(), target.substr(start));
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = folder_ + prefix_ + randomPart(os);
            const Opened opened = os.createNew(path_);
            failure_ = opened.result;
            if (opened.result.done()) {
                file_ = opened.file;
                return;
            }
            if (opened.result.outcome != Outcome::NameTaken) return;
        }
    }
    ~Temporary() { discard(); }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    bool made() const { return failure_.done(); }
    // Why it could not be made.
    const Result& failure() const { return failure_; }
    FileHandle file() const { return file_; }
    const NativePath& path() const { return path_; }
    // The folder with its separator, or empty for the current one.
    const NativePath& folder() const { return folder_; }
    const NativePath& prefix() const { return prefix_; }
    NativeView ownName() const { return NativeView(path_).substr(folder_.size()); }

    Result close() {
        const Result closed = os_.close(file_);
        file_ = kNoFile;
        return closed;
    }
    // It has taken a name of its own, or holds the only copy of the bytes.
    void keep() { kept_ = true; }
    void discard() {
        if (file_ != kNoFile) close();
        if (made() && !kept_ && !discarded_) os_.remove(path_);
        discarded_ = true;
    }

private:
    Primitives& os_;
    NativePath folder_;
    NativePath prefix_;
    NativePath path_;
    FileHandle file_ = kNoFile;
    Result failure_{Outcome::Failed, 0};
    bool kept_ = false;
    bool discarded_ = false;
};

// What saves of the same target that were killed left behind (see FileRules.h). Only a regular file with
// the exact name, one link and the owner of the temporary just made counts, so no file of the user's is
// ever taken for one.
void removeStaleTemporaries(Primitives& os, const Temporary& fresh) {
    const Facts made = os.facts(fresh.file());
    const NativePath& prefix = fresh.prefix();
    std::vector<NativePath> candidates;
    os.listNames(fresh.folder(), prefix, [&](NativeView name) {
        if (name != fresh.ownName() && name.size() == prefix.size() + kRandomLength &&
            isRandomPart(name.substr(prefix.size())))
            candidates.emplace_back(name);
    });
    for (const NativePath& name : candidates) {
        const NativePath path = fresh.folder() + name;
        Facts found;
        try {
            found = os.facts(path);
        } catch (const Failure&) {
            continue;  // gone meanwhile, or not ours to look at
        }
        if (found.kind != Kind::File || found.links != 1 || found.owner != made.owner || found.owner == kUnknownOwner ||
            found.written + kStaleSeconds >= made.written)
            continue;
        os.remove(path);
    }
}

// ---- writing in place ----

// Every name of the file and its owner, group and permissions stay. The room for the new bytes is
// reserved before any old byte is overwritten, so that a full disk refuses the write while the old file is
// whole; only then is it written from the start and cut to its new length.
void writeInPlace(Primitives& os, NativeView target, std::string_view bytes) {
    const Opened opened = os.openForWriting(target);
    check(os, opened.result, "cannot open", target);
    OpenFile file(os, opened.file);
    std::uint64_t old = 0;
    check(os, os.length(file.get(), old), "cannot look at", target);
    std::size_t fromStart = bytes.size();
    if (!bytes.empty()) {
        const Result reserved = os.reserve(file.get(), bytes.size());
        if (reserved.outcome == Outcome::Unsupported) {
            // The bytes past the old end take their room first; a failure cuts off what they added.
            if (bytes.size() > old) {
                fromStart = static_cast<std::size_t>(old);
                const Result tail = os.writeAt(file.get(), old, bytes.substr(fromStart));
                if (!tail.done()) {
                    os.setLength(file.get(), old);
                    fail(os, "cannot make room for", target, tail);
                }
            }
        } else if (!reserved.done()) {
            fail(os, "cannot make room for", target, reserved);
        }
    }
    check(os, os.writeAt(file.get(), 0, bytes.substr(0, fromStart)), "cannot write", target);
    check(os, os.setLength(file.get(), bytes.size()), "cannot write", target);
    check(os, os.flush(file.get()), "cannot write", target);
    check(os, file.close(), "cannot write", target);
}

// The bytes, whole and on the disk, in the temporary, which is closed then.
void fill(Primitives& os, Temporary& temporary, std::uint32_t permissions, std::string_view bytes, NativeView target) {
    check(os, os.givePermissions(temporary.file(), permissions), "cannot set the permissions for", target);
    check(os, os.writeAt(temporary.file(), 0, bytes), "cannot write", target);
    check(os, os.flush(temporary.file()), "cannot write", target);
    check(os, temporary.close(), "cannot write", target);
}

}  // namespace

void replaceFile(Primitives& os, NativeView path, std::string_view bytes) {
    NativePath target(path);
    const Kind named = os.nameKind(target);
    // Renaming onto the link would put a plain file in its place.
    if (named == Kind::Link) target = os.followLink(target);
    const bool exists = named != Kind::None;
    std::uint32_t permissions = os.newFilePermissions();
    std::uint32_t links = 1;
    if (exists) {
        const Facts old = os.facts(target);
        if (old.kind == Kind::Folder) fail(os, "cannot replace", target, os.code(Reason::IsFolder));
        if (old.kind != Kind::File) fail(os, "cannot replace", target, Result{Outcome::NotAFile, 0});
        // Only the folder decides whether a rename may be done; a file we may not write stays as it is.
        check(os, os.mayWrite(target), "cannot replace", target);
        permissions = old.permissions;
        links = old.links;
    }

    Temporary temporary(os, target);
    if (!temporary.made()) {
        // A folder that takes no new file can still hold a file we may write; a full disk fails at once.
        if (!exists || temporary.failure().outcome == Outcome::NoRoom)
            fail(os, "cannot create a file beside", target, temporary.failure());
        return writeInPlace(os, target, bytes);
    }
    removeStaleTemporaries(os, temporary);
    // A new file in its place would leave the other names with the old bytes, or change its owner.
    if (exists && (links > 1 || !os.giveOwner(temporary.file(), target))) {
        temporary.discard();
        return writeInPlace(os, target, bytes);
    }
    fill(os, temporary, permissions, bytes, target);
    const Result placed = os.replaceName(temporary.path(), target);
    if (placed.outcome == Outcome::Stranded) {
        // The old file has left the name and the new bytes wait under the temporary's, for the user.
        temporary.keep();
        fail(os, "cannot replace", target, placed);
    }
    if (!placed.done()) {
        if (!exists || placed.outcome != Outcome::Refused) fail(os, "cannot replace", target, placed);
        temporary.discard();
        return writeInPlace(os, target, bytes);
    }
    temporary.keep();
    os.syncFolder(temporary.folder());
}

void createNewFile(Primitives& os, NativeView path, std::string_view bytes) {
    // A taken name is told before any byte is written.
    if (os.nameKind(path) != Kind::None) taken(os, "cannot create", path, os.code(Reason::NameTaken));
    const NativeView folder = path.substr(0, nameStart(os, path));
    const Opened anonymous = os.createAnonymous(folder);
    if (anonymous.result.done()) {
        // Without a name, a kill leaves nothing behind at all.
        OpenFile file(os, anonymous.file);
        check(os, os.writeAt(file.get(), 0, bytes), "cannot write", path);
        check(os, os.flush(file.get()), "cannot write", path);
        const Result named = os.nameAnonymous(file.get(), path);
        if (named.done()) {
            check(os, file.close(), "cannot write", path);
            os.syncFolder(folder);
            return;
        }
        if (named.outcome == Outcome::NameTaken) taken(os, "cannot create", path, named.error);
        if (named.outcome != Outcome::Unsupported) fail(os, "cannot create", path, named);
    } else if (anonymous.result.outcome != Outcome::Unsupported) {
        fail(os, "cannot create", path, anonymous.result);
    }

    Temporary temporary(os, path);
    if (!temporary.made()) fail(os, "cannot create", path, temporary.failure());
    removeStaleTemporaries(os, temporary);
    fill(os, temporary, os.newFilePermissions(), bytes, path);
    const Result named = os.moveToNewName(temporary.path(), path);
    if (named.outcome == Outcome::NameTaken) taken(os, "cannot create", path, named.error);
    check(os, named, "cannot create", path);
    temporary.keep();
    os.syncFolder(temporary.folder());
}

void writePrivateFile(Primitives& os, NativeView path, std::string_view bytes) {
    Temporary temporary(os, path);
    if (!temporary.made()) fail(os, "cannot create a file beside", path, temporary.failure());
    removeStaleTemporaries(os, temporary);
    fill(os, temporary, os.privatePermissions(), bytes, temporary.path());
    // A link at the name is replaced, never followed.
    check(os, os.moveOver(temporary.path(), path), "cannot replace", path);
    temporary.keep();
    os.syncFolder(temporary.folder());
}

void renameToNewName(Primitives& os, NativeView from, NativeView to) {
    const Result moved = os.moveToNewName(from, to);
    if (moved.outcome == Outcome::NameTaken) taken(os, "cannot rename to", to, moved.error);
    check(os, moved, "cannot rename", from);
    os.syncFolder(to.substr(0, nameStart(os, to)));
}

}  // namespace fennelpad::files
