#pragma once
// The file system the fake hands to the core: the real disk (tests use a temporary folder) behind a
// decorator that records every call and fails the calls a test picks.

#include "platform/FileSystem.h"
#include "platform/fake/CallLog.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fennelpad::fake {

enum class FsOp {
    EntryKind,
    NameKind,
    CreateFolder,
    CanWrite,
    FileLength,
    ReadAll,
    ReadStart,
    CreateNewFile,
    ReplaceFile,
    WritePrivateFile,
    RemoveFile,
    RenameToNewName
};

const char* name(FsOp op);

struct FsCall {
    FsOp op;
    std::u16string path;
    std::string bytes;  // what createNewFile, replaceFile and writePrivateFile were given;
                        // the path renamed from for renameToNewName (whose path is the new name), as UTF-8
    bool failed = false;
};

// Which paths a failure applies to; an empty one matches every path.
using PathMatch = std::function<bool(const std::u16string& path)>;

class FakeFileSystem : public platform::FileSystem {
public:
    FakeFileSystem(CallLog& log, std::unique_ptr<platform::FileSystem> disk);

    char16_t separator() const override;
    platform::EntryKind entryKind(const std::u16string& path) override;
    platform::EntryKind nameKind(const std::u16string& path) override;
    void createFolder(const std::u16string& path) override;
    // A failure rule for CanWrite makes the answer false instead of a failure: the user may not write
    // there (the tests run as root, whom the disk never refuses).
    bool canWrite(const std::u16string& path) override;
    // The disk's answer unless a test says another user owns the path or everyone may write it.
    bool ownedByUser(const std::u16string& path) override;
    bool writableByEveryone(const std::u16string& path) override;
    void ownedByOthers(PathMatch match) { ownedByOthers_.push_back(std::move(match)); }
    void writableByEveryone(PathMatch match) { writableByEveryone_.push_back(std::move(match)); }
    std::uint64_t fileLength(const std::u16string& path) override;
    std::string readAll(const std::u16string& path) override;
    std::string readStart(const std::u16string& path, std::size_t maxBytes) override;
    void createNewFile(const std::u16string& path, std::string_view bytes) override;
    void replaceFile(const std::u16string& path, std::string_view bytes) override;
    void writePrivateFile(const std::u16string& path, std::string_view bytes) override;
    void removeFile(const std::u16string& path) override;
    void renameToNewName(const std::u16string& from, const std::u16string& to) override;

    // The next matching call of `op` fails (one-shot rules are used up in the order they were made).
    void failNext(FsOp op, PathMatch match = {}, std::string message = "injected file system failure");
    // Every matching call of `op` fails until stopFailures().
    void failEvery(FsOp op, PathMatch match = {}, std::string message = "injected file system failure");
    // The next matching createNewFile finds the name taken after all, as when another program made the
    // file between the name test and the creation: the file is made on disk and NameTaken is thrown.
    void takeNameBeforeCreate(PathMatch match = {});
    void stopFailures() { rules_.clear(); }

    const std::vector<FsCall>& calls() const { return calls_; }
    int count(FsOp op) const;
    platform::FileSystem& disk() { return *disk_; }

private:
    struct Rule {
        FsOp op;
        PathMatch match;
        bool every;
        std::string message;
        bool takeName = false;
    };
    // Records the call, applies the failure rules, then runs `real` on the disk; a failure of the disk
    // itself is recorded too.
    template <class Real>
    auto run(FsOp op, const std::u16string& path, std::string_view bytes, Real real);

    CallLog& log_;
    std::unique_ptr<platform::FileSystem> disk_;
    std::vector<Rule> rules_;
    std::vector<PathMatch> ownedByOthers_;
    std::vector<PathMatch> writableByEveryone_;
    std::vector<FsCall> calls_;
};

}  // namespace fennelpad::fake
