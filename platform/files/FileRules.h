#pragma once
// How a file is written safely, decided once for every system (platform/FileSystem.h says what each call
// promises). Each rule is carried out through the system's primitives (FilePrimitives.h); every failure is
// a platform::Failure (NameTaken for a taken name) in the system's words.
//
// - Replacing goes through a temporary beside the target: written, flushed, given the old file's
//   permissions and owner, then put in its place. A symbolic link stays and the file it names gets the
//   bytes. A folder, anything that is not a regular file, and a file this user may not write are refused.
// - The existing file is written in place instead when no temporary can be made beside it (but never on a
//   full disk), when it has several hard links, when the new file could not have its owner or group, and
//   when the system refuses to let its name go.
// - In place, the room for the new bytes is reserved first, so that a full disk fails while the old file
//   is whole; then the bytes go from the start, the file is cut to their length and flushed. Where the
//   system cannot reserve, what lies past the old end is written first, and a failure there cuts the file
//   back to its old length.
// - A new file is whole or nothing: written and flushed without a name (or under a temporary one), then
//   given its name in one step that never replaces anything.
// - A private file goes through a temporary that only its owner may read, then takes the name whatever
//   the name held.
// - Temporaries are named after their target: "." + the name (shortened to fit) + ".fennelpad-" + six
//   letters or digits. One left behind by a save that was killed is removed by a later save of the same
//   target: a regular file of that exact form, with one link and the saving user's owner, last written
//   more than ten minutes before the temporary the save just made. A live save writes its temporary
//   without a pause from the moment it makes it until the flush just before the rename, so age tells a
//   left-over one from a live one on any machine sharing the folder; a process number in the name would
//   mean nothing to another machine, and comparing with the new file's time rather than a clock keeps the
//   rule sound on a file server whose clock differs from ours.

#include "platform/files/FilePrimitives.h"

#include <string_view>

namespace fennelpad::files {

void replaceFile(Primitives& os, NativeView path, std::string_view bytes);
void createNewFile(Primitives& os, NativeView path, std::string_view bytes);
void writePrivateFile(Primitives& os, NativeView path, std::string_view bytes);
void renameToNewName(Primitives& os, NativeView from, NativeView to);

// How old a temporary must be, against the one a save just made, to count as left behind.
inline constexpr std::int64_t kStaleSeconds = 600;

}  // namespace fennelpad::files
