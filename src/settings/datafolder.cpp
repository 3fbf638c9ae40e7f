/*
 * Finds the per-user folder the program keeps its data in from the environment, and clears from a
 * folder the temporaries that ended writers of both the hidden-file and INI naming schemes left.
 */
#include "settings/datafolder.h"

#include "settings/atomicfile.h"
#include "settings/inifile.h"

#include <cstdlib>

namespace fs = std::filesystem;

fs::path GetCommonAppDataFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return fs::path(xdg);
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return fs::path(home) / ".config";
    }
    return fs::temp_directory_path();
}

fs::path GetProgramDataFolder() {
    return GetCommonAppDataFolder() / "Tervik" / "DI Zavuverovera";
}

int removeDataFolderLeftovers(const fs::path& folder) {
    const int hidden = removeLeftoverTemporaries(folder, kHiddenTempNames);
    const int ini = removeLeftoverTemporaries(folder, kIniTempNames);
    // Both sweeps always run; the hidden-file error wins when both fail.
    return hidden != 0 ? hidden : ini;
}
