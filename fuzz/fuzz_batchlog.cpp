// Opens arbitrary bytes as a batch log and reserves a serial number in it:
// the log must end with a line feed, the number must be one the log did not
// hold, and every number it held must still be read from it.
#include "cli/batchlog.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path workFolder;

std::string readBack(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void removeWorkFolder() {
    std::error_code ignored;
    fs::remove_all(workFolder, ignored);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (fs::temp_directory_path() / "diz-fuzz-batchlog-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    workFolder = pattern;
    std::atexit(removeWorkFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string before(reinterpret_cast<const char*>(data), size);
    const fs::path log = workFolder / "log.csv";
    {
        std::ofstream out(log, std::ios::binary | std::ios::trunc);
        out << before;
    }
    const std::set<int> held = serialsInLog(before);
    std::unique_ptr<BatchLog> batchLog;
    std::optional<std::string> torn;
    if (BatchLog::open(log, batchLog, torn)) {
        std::abort(); // a writable log in a writable folder opens
    }
    std::optional<int> serial;
    if (batchLog->reserveSerial(1, "COM1", serial)) {
        std::abort();
    }
    batchLog.reset();
    const std::string after = readBack(log);
    if (after.empty() || after.back() != '\n' || after.compare(0, before.size(), before) != 0) {
        std::abort(); // the log only grows, and ends with a whole line
    }
    const std::set<int> now = serialsInLog(after);
    for (int n : held) {
        if (now.count(n) == 0) {
            std::abort();
        }
    }
    if (serial && (held.count(*serial) != 0 || now.count(*serial) == 0 || *serial > 99999)) {
        std::abort(); // a number given twice, or not written down
    }
    return 0;
}
