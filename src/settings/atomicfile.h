// Writing a whole file so that a crash or a full disk never leaves a
// half-written file in its place: a temporary file in the same folder,
// flushed to disk, then renamed over the target.
#pragma once

#include <filesystem>
#include <string_view>

bool writeFileAtomically(const std::filesystem::path& path, std::string_view content);
