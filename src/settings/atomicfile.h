// Writing files so that a crash or a full disk never leaves a half-written
// file in place of a good one.
//
//   writeFileAtomically(path, text)  the whole file through a temporary file
//                                    beside it, flushed, then renamed over it
//   writeAll(fd, text)               every byte, across short writes
//   syncFolder(folder)               makes a rename in the folder durable
#pragma once

#include <filesystem>
#include <string_view>

bool writeFileAtomically(const std::filesystem::path& path, std::string_view content);
bool writeAll(int fd, std::string_view data);
void syncFolder(const std::filesystem::path& folder);
