// Where the program keeps its files.
#pragma once

#include <filesystem>

// The per-user configuration folder ($XDG_CONFIG_HOME or ~/.config); the
// program's data folder is "Tervik/DI Zavuverovera" below it.
std::filesystem::path GetCommonAppDataFolder();
std::filesystem::path GetProgramDataFolder();

// Removes from the data folder the temporary files of its writers (the setup
// and window files, the INI store) that a writer which has ended left behind,
// as a crash in the middle of a write does. 0, or the errno of the first
// removal that failed.
int removeDataFolderLeftovers(const std::filesystem::path& folder);
