#include "platform/fake/FakeFileSystem.h"

#include "platform/utf8/Utf8.h"

namespace fennelpad::fake {

using platform::EntryKind;
using platform::Failure;

const char* name(FsOp op) {
    switch (op) {
        case FsOp::EntryKind: return "entryKind";
        case FsOp::NameKind: return "nameKind";
        case FsOp::CanWrite: return "canWrite";
        case FsOp::ReadStart: return "readStart";
        case FsOp::CreateNewFile: return "createNewFile";
        case FsOp::CreateFolder: return "createFolder";
        case FsOp::FileLength: return "fileLength";
        case FsOp::ReadAll: return "readAll";
        case FsOp::ReplaceFile: return "replaceFile";
        case FsOp::WritePrivateFile: return "writePrivateFile";
        case FsOp::RemoveFile: return "removeFile";
        case FsOp::RenameToNewName: return "renameToNewName";
    }
    return "?";
}

FakeFileSystem::FakeFileSystem(CallLog& log, std::unique_ptr<platform::FileSystem> disk)
    : log_(log), disk_(std::move(disk)) {}

char16_t FakeFileSystem::separator() const { return disk_->separator(); }

void FakeFileSystem::failNext(FsOp op, PathMatch match, std::string message) {
    rules_.push_back({op, std::move(match), false, std::move(message)});
}

void FakeFileSystem::failEvery(FsOp op, PathMatch match, std::string message) {
    rules_.push_back({op, std::move(match), true, std::move(message)});
}

void FakeFileSystem::takeNameBeforeCreate(PathMatch match) {
    rules_.push_back({FsOp::CreateNewFile, std::move(match), false, "the name was taken", true});
}

int FakeFileSystem::count(FsOp op) const {
    int n = 0;
    for (const auto& call : calls_) n += call.op == op;
    return n;
}

template <class Real>
auto FakeFileSystem::run(FsOp op, const std::u16string& path, std::string_view bytes, Real real) {
    std::optional<Rule> failing;
    for (auto it = rules_.begin(); it != rules_.end(); ++it) {
        if (it->op != op || (it->match && !it->match(path))) continue;
        failing = *it;
        if (!it->every) rules_.erase(it);
        break;
    }
    calls_.push_back({op, path, std::string(bytes), failing.has_value()});
    std::string line = std::string(name(op)) + "(" + quoted(path);
    if (op == FsOp::CreateNewFile || op == FsOp::ReplaceFile || op == FsOp::WritePrivateFile)
        line += ", " + std::to_string(bytes.size()) + " bytes";
    if (op == FsOp::RenameToNewName) line += ", from \"" + std::string(bytes) + "\"";
    const std::size_t logIndex = log_.add(line + ")");
    if (failing && failing->takeName) {
        // Another program's empty file; a name already taken on the disk stays as it is.
        try {
            disk_->createNewFile(path, "");
        } catch (const platform::NameTaken&) {
        }
        log_.amend(logIndex, " -> NameTaken (injected)");
        throw platform::NameTaken(failing->message);
    }
    if (failing) {
        log_.amend(logIndex, " -> Failure (injected)");
        throw Failure(failing->message);
    }
    const std::size_t callIndex = calls_.size() - 1;
    try {
        return real();
    } catch (...) {
        calls_[callIndex].failed = true;
        log_.amend(logIndex, " -> Failure");
        throw;
    }
}

EntryKind FakeFileSystem::entryKind(const std::u16string& path) {
    return run(FsOp::EntryKind, path, {}, [&] { return disk_->entryKind(path); });
}

EntryKind FakeFileSystem::nameKind(const std::u16string& path) {
    return run(FsOp::NameKind, path, {}, [&] { return disk_->nameKind(path); });
}

bool FakeFileSystem::canWrite(const std::u16string& path) {
    try {
        return run(FsOp::CanWrite, path, {}, [&] { return disk_->canWrite(path); });
    } catch (const Failure&) {
        return false;
    }
}

namespace {
bool anyMatches(const std::vector<PathMatch>& matches, const std::u16string& path) {
    for (const PathMatch& match : matches)
        if (match(path)) return true;
    return false;
}
}  // namespace

bool FakeFileSystem::ownedByUser(const std::u16string& path) {
    log_.add("ownedByUser(" + quoted(path) + ")");
    return !anyMatches(ownedByOthers_, path) && disk_->ownedByUser(path);
}

bool FakeFileSystem::writableByEveryone(const std::u16string& path) {
    log_.add("writableByEveryone(" + quoted(path) + ")");
    return anyMatches(writableByEveryone_, path) || disk_->writableByEveryone(path);
}

void FakeFileSystem::createFolder(const std::u16string& path) {
    run(FsOp::CreateFolder, path, {}, [&] { disk_->createFolder(path); });
}

std::uint64_t FakeFileSystem::fileLength(const std::u16string& path) {
    return run(FsOp::FileLength, path, {}, [&] { return disk_->fileLength(path); });
}

std::string FakeFileSystem::readAll(const std::u16string& path) {
    return run(FsOp::ReadAll, path, {}, [&] { return disk_->readAll(path); });
}

std::string FakeFileSystem::readStart(const std::u16string& path, std::size_t maxBytes) {
    return run(FsOp::ReadStart, path, {}, [&] { return disk_->readStart(path, maxBytes); });
}

void FakeFileSystem::createNewFile(const std::u16string& path, std::string_view bytes) {
    run(FsOp::CreateNewFile, path, bytes, [&] { disk_->createNewFile(path, bytes); });
}

void FakeFileSystem::replaceFile(const std::u16string& path, std::string_view bytes) {
    run(FsOp::ReplaceFile, path, bytes, [&] { disk_->replaceFile(path, bytes); });
}

void FakeFileSystem::writePrivateFile(const std::u16string& path, std::string_view bytes) {
    run(FsOp::WritePrivateFile, path, bytes, [&] { disk_->writePrivateFile(path, bytes); });
}

void FakeFileSystem::removeFile(const std::u16string& path) {
    run(FsOp::RemoveFile, path, {}, [&] { disk_->removeFile(path); });
}

void FakeFileSystem::renameToNewName(const std::u16string& from, const std::u16string& to) {
    run(FsOp::RenameToNewName, to, utf8::toUtf8(from), [&] { disk_->renameToNewName(from, to); });
}

}  // namespace fennelpad::fake
