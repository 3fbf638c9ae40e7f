// A sensor's settings kept in a small INI text ("[sensor]" and key=value
// lines, the keys of --set), so that another sensor of a compatible type can
// be programmed with them.
#pragma once

#include "cli/changes.h"

#include <filesystem>

struct SettingsFile {
    int generation = 0; // 2, 3 or 4
    std::vector<Setting> settings;
};

Failure saveSettingsFile(const std::filesystem::path& path, const SettingsFile& file);
Failure loadSettingsFile(const std::filesystem::path& path, SettingsFile& file);
