/*
 * Saves and restores the main window's corner as a three-line text. writeWindowPlace formats a
 * section line plus "left=" and "top=" lines and replaces the file through writeFileAtomically.
 * readWindowPlace accepts only exactly those three lines, in that order, with in-range integers.
 */
#include "settings/windowplace.h"

#include "settings/atomicfile.h"
#include "settings/setup.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kSection = "[main window]";
constexpr int kLimit = 100000; // beyond any desktop: a damaged file

// Only "key=number" with nothing after the number passes: "left=120" gives 120, while "left=",
// "left=12x", "lefty=3" and values of size 100000 or more fail.
bool parseValue(std::string_view line, std::string_view key, int& value) {
    if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != '=') {
        return false;
    }
    const std::string_view digits = line.substr(key.size() + 1);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return ec == std::errc() && end == digits.data() + digits.size() && value > -kLimit &&
           value < kLimit;
}

} // namespace

std::filesystem::path windowPlacePath() {
    return setupDataFolder() / kWindowPlaceFileName;
}

std::optional<WindowPlace> readWindowPlace() {
    std::ifstream in(windowPlacePath());
    if (!in) {
        return std::nullopt;
    }
    std::string section;
    std::string left;
    std::string top;
    std::string rest;
    // A fourth line that can be read makes the file invalid. The line feed after the top line does
    // not, as getline then reads nothing.
    if (!std::getline(in, section) || !std::getline(in, left) || !std::getline(in, top) ||
        std::getline(in, rest)) {
        return std::nullopt;
    }
    WindowPlace place;
    if (section != kSection || !parseValue(left, "left", place.left) ||
        !parseValue(top, "top", place.top)) {
        return std::nullopt;
    }
    return place;
}

bool writeWindowPlace(const WindowPlace& place) {
    std::ostringstream out;
    out << kSection << "\nleft=" << place.left << "\ntop=" << place.top << "\n";
    return writeFileAtomically(windowPlacePath(), out.str());
}
