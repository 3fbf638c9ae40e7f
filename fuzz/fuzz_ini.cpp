// Reads arbitrary bytes as an INI file, looks a few items up and writes the
// store back out.
#include "settings/inifile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path workFolder;

void writeInput(const fs::path& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::abort();
    }
    if (size > 0 && std::fwrite(data, 1, size, file) != size) {
        std::abort();
    }
    std::fclose(file);
}

void removeWorkFolder() {
    std::error_code ignored;
    fs::remove_all(workFolder, ignored);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (fs::temp_directory_path() / "diz-fuzz-ini-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    workFolder = pattern;
    std::atexit(removeWorkFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path input = workFolder / "in.ini";
    const fs::path output = workFolder / "out.ini";
    writeInput(input, data, size);

    IniHandle store = Ini_New(1);
    Ini_ReadFromFile(store.get(), input.string());
    std::array<char, 26> buffer{};
    for (const char* section : {"DEPTH, 300M", "REMOTE, STD", "S", ""}) {
        Ini_SectionExists(store.get(), section);
        for (const char* tag : {"Channel1", "PingControl", "x", "T"}) {
            for (const std::size_t capacity : {std::size_t{1}, std::size_t{5}, buffer.size()}) {
                if (Ini_GetStringIntoBuffer(store.get(), section, tag, buffer.data(), capacity) <
                    0) {
                    std::abort();
                }
                if (std::memchr(buffer.data(), '\0', capacity) == nullptr) {
                    std::abort(); // the value must fit its buffer
                }
            }
        }
    }
    if (Ini_WriteToFile(store.get(), output.string()) != 0) {
        std::abort();
    }
    // What was written must read back without trouble.
    IniHandle again = Ini_New(1);
    if (Ini_ReadFromFile(again.get(), output.string()) != 0) {
        std::abort();
    }
    return 0;
}
