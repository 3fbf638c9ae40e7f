// Reads arbitrary bytes as the setup file rv52_cfg.ini.
#include "reporting/popups.h"
#include "settings/setup.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path dataHome;
fs::path setupFile;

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

void removeWorkFolder() {
    std::error_code ignored;
    fs::remove_all(dataHome, ignored);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (fs::temp_directory_path() / "diz-fuzz-setup-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    dataHome = pattern;
    std::atexit(removeWorkFolder);
    setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
    fs::create_directories(setupDataFolder());
    setupFile = setupDataFolder() / kSetupFileName;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::FILE* file = std::fopen(setupFile.c_str(), "wb");
    if (file == nullptr) {
        std::abort();
    }
    std::fwrite(input.data(), 1, input.size(), file);
    std::fclose(file);

    setupSetPort(1);
    setupSetLanguage(0);
    setupSetProfile(0);
    SetupRecord out{};
    if (showingNotices([&](Notices& n) { return setupReadFile(kSetupFileName, out, n); }) != 0) {
        std::abort(); // an existing file never fails
    }
    if (out.language < 0 || out.language > 2 || out.profile < 0 || out.profile > 2 ||
        out.comPort < 0) {
        std::abort();
    }
    if (readBack(setupFile) != input) {
        std::abort(); // reading never changes the file
    }
    return 0;
}
