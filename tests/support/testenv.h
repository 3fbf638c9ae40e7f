// Test helpers: a temporary data folder, the popup seam, and waiting with the
// event loop running. The waiting (events.cpp) is linked only into the test
// programs that run a window (diztestwindow); the others have no event loop.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Points XDG_CONFIG_HOME at a temporary folder for the lifetime of the object,
// so that the program's data folder lies inside it.
class TempDataFolder {
public:
    TempDataFolder();
    ~TempDataFolder();
    std::filesystem::path configHome() const { return dir_.path(); }
    std::filesystem::path dataFolder() const; // <config home>/Tervik/DI Zavuverovera

private:
    TempDir dir_;
    std::string previous_;
    bool hadPrevious_ = false;
};

// Records every popup and answers it at once; restores real dialogs on destruction.
class PopupRecorder {
public:
    PopupRecorder();
    ~PopupRecorder();
    struct Popup {
        std::string title;
        std::string text;
    };
    std::vector<Popup> popups() const;
    void clear();
};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& content);
// The names in a folder, sorted.
std::vector<std::string> folderEntries(const std::filesystem::path& folder);
// Runs the event loop for about `seconds` (window test programs only).
void pumpEvents(double seconds);
// Serves the event loop until `done` holds; false after `seconds`.
bool waitFor(const std::function<bool()>& done, double seconds);

// The user that file permissions apply to: `run` is called in a child
// process that has given up root (as the user "nobody", 65534), or directly
// when this process is not root. What `run` returns is handed back; a child
// that could not give up root or ended otherwise yields a text saying so.
// Files the child must reach have to be open to that user (unprivilegedUid).
std::string asUnprivilegedUser(const std::function<std::string()>& run);
unsigned unprivilegedUid();
