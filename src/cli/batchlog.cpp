#include "cli/batchlog.h"

#include "settings/atomicfile.h"

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace {

// A CSV field: quoted when it holds a comma, a quote or a line end.
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string out = "\"";
    for (char c : text) {
        out += c == '"' ? std::string("\"\"") : std::string(1, c == '\r' || c == '\n' ? ' ' : c);
    }
    return out + "\"";
}

} // namespace

std::string nowText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

Failure readLoggedSerials(const std::filesystem::path& path, std::set<int>& serials) {
    std::ifstream in(path);
    if (!in) {
        return {};
    }
    std::string line;
    while (std::getline(in, line)) {
        // time,port,serial,...: the third field; the port never holds a comma.
        const std::size_t a = line.find(',');
        const std::size_t b = a == std::string::npos ? a : line.find(',', a + 1);
        const std::size_t c = b == std::string::npos ? b : line.find(',', b + 1);
        if (c == std::string::npos) {
            continue;
        }
        const std::string field = line.substr(b + 1, c - b - 1);
        if (!field.empty() && field.size() < 10 &&
            field.find_first_not_of("0123456789") == std::string::npos) {
            serials.insert(std::stoi(field));
        }
    }
    return {};
}

Failure appendBatchRow(const std::filesystem::path& path, const BatchRow& row) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return {EXIT_FILE, path.string() + ": the log cannot be written; check the folder"};
    }
    std::string text;
    if (::lseek(fd, 0, SEEK_END) == 0) {
        text = std::string(kBatchLogHeader) + "\n";
    }
    char option[8];
    std::snprintf(option, sizeof option, "0x%02X", row.optionByte & 0xFF);
    text += row.time + "," + csvField(row.port) + "," + std::to_string(row.serial) + "," +
            row.types + "," + std::to_string(row.channel1) + "," + std::to_string(row.channel2) +
            "," + option + "," + (row.ok ? "OK" : "FAIL") + "," + csvField(row.error) + "\n";
    const bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        return {EXIT_FILE, path.string() + ": the log cannot be written; check the disk"};
    }
    return {};
}
