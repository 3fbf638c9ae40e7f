// Writing files so that a crash or a full disk never leaves a half-written
// file in place of a good one.
//
//   replaceFile(path, text, names)   the whole file through a temporary file
//                                    beside it, flushed, then renamed over it;
//                                    0 or the errno of the failing step
//   writeFileAtomically(path, text)  the same, true on success
//   followLinks(path)                the file a path finally names
//   writeAll(fd, text)               every byte, across short writes
//   syncFolder(folder)               makes a rename in the folder durable
//
// A replaced file keeps its permission bits, and its owner and group where
// the process may set them. A symbolic link in place of the file is followed:
// the file it names is replaced and the link stays as it was.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// How the temporary files beside a target are named: the name for each
// attempt, tried from 0 until one does not exist yet.
struct TempFileNames {
    std::string (*name)(const std::filesystem::path& target, int attempt);
    int attempts;
};

// ".<file name>.<process id>.<attempt>.tmp", 100 attempts.
extern const TempFileNames kHiddenTempNames;

int replaceFile(const std::filesystem::path& path, std::string_view content,
                const TempFileNames& names = kHiddenTempNames);
bool writeFileAtomically(const std::filesystem::path& path, std::string_view content);
std::filesystem::path followLinks(const std::filesystem::path& path);
bool writeAll(int fd, std::string_view data);
void syncFolder(const std::filesystem::path& folder);
