// Saving a whole file so that neither a failure nor a killed process ever leaves a half-written
// file in place of the old one, nor a stray file beside it.
#pragma once

#include <string>
#include <string_view>

namespace veldramor {

// Whether the user may write the file or folder at path. The real check asks the system with the
// effective user's rights; tests, which run as root, install one that can say no.
using WriteAccessCheck = bool (*)(const std::string& path);
// Installs a check (nullptr restores the real one); returns the one installed before.
WriteAccessCheck SetWriteAccessCheck(WriteAccessCheck check);

// Writes content as the whole file at path; returns 0, or the errno value of the step that
// failed (strerror gives the reason).
// - A symbolic link at path is followed: the file it leads to is replaced, the link stays.
// - An existing file must be a regular file that the user may write (EACCES otherwise); the new
//   file takes its permission bits. A new file gets 0666 less the umask.
// - The content goes to an unnamed file in the same folder, is flushed to disk, and only then is
//   given a temporary name and renamed over the target; the folder is flushed after the rename.
//   A process killed while writing leaves nothing behind; one killed between naming and renaming
//   leaves a file that the next save into that folder removes (see IsSaveLeftoverName).
// - When the folder cannot be written, an existing writable file is written in place instead.
int SaveFile(const std::string& path, std::string_view content);

// What went wrong when SaveFile(path, ...) returned error, in words for a message: "no file
// name" for an empty path, what the path is when it leads to something other than a regular file
// or folder ("a character device, not a regular file: a save writes a whole new file in its
// place"), otherwise strerror(error). SaveFile's errno alone says "Permission denied" for
// /dev/null and "No such file or directory" for /dev/stdout on a pipe.
std::string SaveErrorText(const std::string& path, int error);

// Whether two paths name the same file: by device and inode where both exist (so hard and
// symbolic links and other spellings such as "./" are caught), otherwise by the device and inode
// of the folder a path's symbolic links lead into and the file's name there. An empty path names
// no file.
bool SameFile(const std::string& a, const std::string& b);

// Whether a file name is that of a temporary file of a save: "." + target name + ".vdsave-" +
// process ID + "-" + eight hex digits. Such files of the same user whose process has ended are
// removed at the next save into their folder.
bool IsSaveLeftoverName(std::string_view name);

} // namespace veldramor
