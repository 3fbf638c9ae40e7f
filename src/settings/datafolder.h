// Where the program keeps its files.
#pragma once

#include <filesystem>

// The per-user configuration folder ($XDG_CONFIG_HOME or ~/.config); the
// program's data folder is "Tervik/DI Zavuverovera" below it.
std::filesystem::path GetCommonAppDataFolder();
std::filesystem::path GetProgramDataFolder();
