// Reads arbitrary bytes as a qb-sensor settings file (save, apply, batch
// --apply). The reader takes only a path, so the bytes go through a file. A
// file it refuses is refused as a file error naming the file; a file it takes
// holds a generation of 2, 3 or 4 and settings by known keys, and saving
// what was read and reading that again gives the same settings. Reading never
// changes the file.
#include "cli/settingsfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace {

fs::path workFolder;

void writeInput(const fs::path& path, std::string_view input) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::abort();
    }
    if (!input.empty() && std::fwrite(input.data(), 1, input.size(), file) != input.size()) {
        std::abort();
    }
    std::fclose(file);
}

std::string readBack(const fs::path& path) {
    std::string content;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        std::abort();
    }
    for (int c = std::getc(file); c != EOF; c = std::getc(file)) {
        content += static_cast<char>(c);
    }
    std::fclose(file);
    return content;
}

bool hasOuterBlank(std::string_view text) {
    constexpr std::string_view blanks = " \t\r";
    return blanks.find(text.front()) != std::string_view::npos ||
           blanks.find(text.back()) != std::string_view::npos;
}

// What a settings file that was read may hold.
void checkTaken(const SettingsFile& file) {
    if (file.generation < 2 || file.generation > 4) {
        std::abort();
    }
    for (const auto& [key, value] : file.settings) {
        if (key.empty() || value.empty() || key == "generation") {
            std::abort();
        }
        if (hasOuterBlank(key) || hasOuterBlank(value) ||
            (key + value).find('\n') != std::string::npos) {
            std::abort(); // would not be read back as it is
        }
    }
}

void checkRefused(const Failure& failure, const fs::path& input) {
    if (failure.code != EXIT_FILE || failure.text.rfind(input.string(), 0) != 0) {
        std::abort();
    }
}

void checkSavedAgain(const SettingsFile& file, const fs::path& saved) {
    if (saveSettingsFile(saved, file)) {
        std::abort();
    }
    SettingsFile again;
    if (loadSettingsFile(saved, again)) {
        std::abort();
    }
    if (again.generation != file.generation || again.settings != file.settings) {
        std::abort();
    }
}

void removeWorkFolder() {
    std::error_code ignored;
    fs::remove_all(workFolder, ignored);
}

// Saving syncs the file and its folder: on a memory file system that costs
// nothing, so that the runs are not spent waiting for the disk.
fs::path scratchFolder() {
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec)) {
        return "/dev/shm";
    }
    return fs::temp_directory_path();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (scratchFolder() / "diz-fuzz-settingsfile-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    workFolder = pattern;
    std::atexit(removeWorkFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const fs::path inputFile = workFolder / "in.ini";
    writeInput(inputFile, input);

    SettingsFile file;
    if (const Failure failure = loadSettingsFile(inputFile, file)) {
        checkRefused(failure, inputFile);
    } else {
        checkTaken(file);
        checkSavedAgain(file, workFolder / "saved.ini");
    }
    if (readBack(inputFile) != input) {
        std::abort();
    }
    return 0;
}
