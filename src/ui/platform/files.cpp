// Folders and paths: the data folder, the resource folder, directory helpers.
#include "ui/platform/userint.h"

#include <cstdlib>
#include <mutex>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::mutex overrideMutex;
fs::path resourceOverride;

fs::path programFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path(ec) : exe.parent_path();
}

} // namespace

int MakeDir(const fs::path& path) {
    std::error_code ec;
    if (fs::exists(path, ec)) {
        return -9;
    }
    return fs::create_directory(path, ec) ? 0 : -1;
}

int SplitPath(std::string_view path, std::string& drive, std::string& directory,
              std::string& fileName) {
    const fs::path p(path);
    drive.clear();
    directory = p.has_parent_path() ? p.parent_path().string() + "/" : std::string();
    fileName = p.filename().string();
    return 0;
}

int GetDir(std::string& directory) {
    {
        const std::lock_guard lock(overrideMutex);
        if (!resourceOverride.empty()) {
            directory = resourceOverride.string();
            return 0;
        }
    }
    const fs::path own = programFolder();
    std::error_code ec;
    if (fs::is_directory(own / "panels", ec)) {
        directory = own.string();
        return 0;
    }
    const fs::path installed = own.parent_path() / "share" / "di-zavuverovera";
    if (fs::is_directory(installed / "panels", ec)) {
        directory = installed.string();
        return 0;
    }
    directory = fs::current_path(ec).string();
    return 0;
}

void SetResourceDirOverride(fs::path directory) {
    const std::lock_guard lock(overrideMutex);
    resourceOverride = std::move(directory);
}

std::string GetUILErrorString(int code) {
    switch (code) {
    case UIE_NO_ERROR:
        return "No error.";
    case UIE_NOT_INITIALISED:
        return "The user interface has not been initialised.";
    case UIE_BAD_PANEL_HANDLE:
        return "The panel handle is not valid.";
    case UIE_CONTROL_NOT_FOUND:
        return "The control does not exist on this panel.";
    case UIE_FILE_NOT_FOUND:
        return "The panel file was not found.";
    case UIE_BAD_FILE_FORMAT:
        return "The panel file could not be read or has no such panel.";
    case UIE_BAD_ATTRIBUTE_VALUE:
        return "The attribute or value does not apply to this control.";
    case UIE_BAD_MENU_BAR:
        return "The menu bar handle is not valid.";
    case UIE_BAD_MENU_ITEM:
        return "The menu or menu item does not exist.";
    case UIE_BAD_TIMER:
        return "The timer is not valid.";
    case UIE_OUT_OF_RANGE:
        return "The value is not in the list or out of range.";
    case UIE_NO_LIST_ITEMS:
        return "The list has no items.";
    case UIE_CALLBACK_NOT_FOUND:
        return "The callback function was not found.";
    case UIE_WRONG_THREAD:
        return "The operation is not allowed on this thread.";
    case UIE_SYSTEM:
        return "A system error occurred in the user interface.";
    default:
        return "Unknown user interface error " + std::to_string(code) + ".";
    }
}
