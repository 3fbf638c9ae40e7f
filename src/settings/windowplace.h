// Where the main window was when the program last ended: "window.ini" in the
// data folder, beside the setup file. A missing or unreadable file means the
// window manager's own placement.
#pragma once

#include <filesystem>
#include <optional>

// The top-left corner of the window's inside, in screen coordinates.
struct WindowPlace {
    int left = 0;
    int top = 0;
};

inline constexpr const char* kWindowPlaceFileName = "window.ini";

std::filesystem::path windowPlacePath();
// The position kept in the file; nothing when the file is missing or is not
// exactly what writeWindowPlace writes.
std::optional<WindowPlace> readWindowPlace();
// Rewrites the file through a temporary file beside it; false on failure.
bool writeWindowPlace(const WindowPlace& place);
