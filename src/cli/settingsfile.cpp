/*
 * Writes a sensor's generation and settings as an INI text and reads such a text back into a
 * SettingsFile. Saving emits a comment line, a "[sensor]" header and one generation line, then
 * each setting as key=value in list order. Loading skips blank lines, comments and the header, and
 * takes the generation line apart itself. Every other line goes to parseSetting, so a saved file
 * loads back into the same list. The first bad line stops the load, with the file name and line
 * number in the message.
 */
#include "cli/settingsfile.h"

#include "model/generations.h"
#include "settings/atomicfile.h"

#include <fstream>
#include <sstream>

namespace {

// Strips spaces, tabs and carriage returns at both ends, so Windows line endings do no harm: "
// rate = 5\r" becomes "rate = 5". A line made only of those characters gives the empty string,
// which the loader skips.
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

} // namespace

Failure saveSettingsFile(const std::filesystem::path& path, const SettingsFile& file) {
    std::string text = "# Sensor settings written by qb-sensor save; apply with qb-sensor apply\n";
    text += "[sensor]\n";
    text += "generation=" + std::to_string(file.generation) + "\n";
    for (const auto& [key, value] : file.settings) {
        text += key + "=" + value + "\n";
    }
    // The whole text is built first and handed over in a single write call; if that call fails,
    // the result is EXIT_FILE naming the path.
    if (!writeFileAtomically(path, text)) {
        return {EXIT_FILE, path.string() + ": cannot be written; check the folder exists and "
                                           "is writable"};
    }
    return {};
}

Failure loadSettingsFile(const std::filesystem::path& path, SettingsFile& file) {
    std::ifstream in(path);
    if (!in) {
        return {EXIT_FILE, path.string() + ": cannot be read; check the file name"};
    }
    // The reset matters because generation is left at 0 until a generation line sets it. That 0 is
    // how the check after the loop knows no generation line was seen.
    file = {};
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        line = trimmed(line);
        if (line.empty() || line[0] == '#' || line[0] == ';' || line == "[sensor]") {
            continue;
        }
        const std::size_t eq = line.find('=');
        const std::string where = path.string() + " line " + std::to_string(number);
        if (eq == std::string::npos) {
            return {EXIT_FILE, where + ": expected key=value"};
        }
        const std::string key = trimmed(line.substr(0, eq));
        const std::string value = trimmed(line.substr(eq + 1));
        if (key == "generation") {
            // Only a one-character value is turned into a number, so "3" gives 3. A longer or
            // empty value is passed as 0. If no generation comes back, the line is refused. A
            // later generation line overrides an earlier one.
            const auto generation = generationByNumber(value.size() == 1 ? value[0] - '0' : 0);
            if (!generation) {
                return {EXIT_FILE, where + ": generation is 2, 3 or 4"};
            }
            file.generation = generation->number;
            continue;
        }
        Setting setting;
        // Key and value are joined again after trimming, so "rate = 5" reaches parseSetting as
        // "rate=5". Its message is prefixed with the file name and line number.
        if (Failure f = parseSetting(key + "=" + value, setting)) {
            return {EXIT_FILE, where + ": " + f.text};
        }
        file.settings.push_back(setting);
    }
    // A file with settings but no generation line is refused here, even though every one of its
    // lines parsed.
    if (file.generation == 0) {
        return {EXIT_FILE, path.string() + ": no generation line; not a qb-sensor settings file"};
    }
    return {};
}
