// Writing files so that a crash or a full disk never leaves a half-written
// file in place of a good one.
//
//   replaceFile(path, text, names)   the whole file through a temporary file
//                                    beside it, flushed, then renamed over it;
//                                    0 or the errno of the failing step
//   writeFileAtomically(path, text)  the same, true on success
//   followLinks(path)                the file a path finally names
//   writeAll(fd, text)               every byte, across short writes
//   syncFolder(folder)               makes a rename in the folder durable;
//                                    0 or the errno
//   createFolders(folder)            the folder and those above it that are
//                                    missing, each made durable; 0 or errno
//   removeLeftoverTemporaries(folder, names)
//                                    the temporary files in the folder that
//                                    writers which have ended left behind
//
// A replaced file keeps its permission bits, and its owner and group where
// the process may set them. A symbolic link in place of the file is followed:
// the file it names is replaced and the link stays as it was. A write counts
// as done only when the folder that holds the file has been synced too.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <sys/types.h>

// What a temporary file's name says about its writer: its process id, or one
// of these.
inline constexpr pid_t kNotATemporary = 0;
inline constexpr pid_t kWriterNotNamed = -1; // names of earlier versions

// How the temporary files beside a target are named: the name for each
// attempt of a writer, tried from 0 until one does not exist yet. The name
// carries the writer's process id, so that a temporary left behind by a
// writer that has ended can be told from one that is being written.
struct TempFileNames {
    std::string (*name)(const std::filesystem::path& target, pid_t writer, int attempt);
    int attempts;
    pid_t (*writerOf)(std::string_view fileName);
};

// ".<file name>.<process id>.<attempt>.tmp", 100 attempts.
extern const TempFileNames kHiddenTempNames;

int replaceFile(const std::filesystem::path& path, std::string_view content,
                const TempFileNames& names = kHiddenTempNames);
bool writeFileAtomically(const std::filesystem::path& path, std::string_view content);
std::filesystem::path followLinks(const std::filesystem::path& path);
bool writeAll(int fd, std::string_view data);
int syncFolder(const std::filesystem::path& folder);
int createFolders(const std::filesystem::path& folder);
// Removes the regular files in `folder` named as `names` names them whose
// writer has ended; a name without its writer counts as left behind once it
// is an hour old. 0, or the errno of the first file or listing that failed.
int removeLeftoverTemporaries(const std::filesystem::path& folder, const TempFileNames& names);
// The writer in "<process id>.<attempt>", kNotATemporary for any other text.
pid_t writerBeforeAttempt(std::string_view text);
