/*
 * Keeps a CSV log on disk of the serial numbers that have been given, so that no number is handed
 * out twice. A BatchLog comes only from open, which writes the header to an empty file and ends a
 * torn last line. After that, reserveSerial and append add rows while holding an exclusive flock.
 * Every row goes through appendLocked, which writes it, fsyncs it and truncates the file back if
 * either step fails. The used numbers are not kept in memory: contents and serialsInLog re-read
 * them from the file each time, so processes that share one log see each other's reservations.
 */
#include "cli/batchlog.h"

#include "model/programcheck.h"
#include "reporting/textformat.h"
#include "settings/atomicfile.h"

#include <cctype>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A CSV field: quoted when it holds a comma, a quote or a line end.
std::string csvField(const std::string& text) {
    // A field with no separator, quote or line end passes unchanged, so a port such as COM3 stays
    // as it is.
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string out = "\"";
    for (char c : text) {
        // Quotes are doubled and line ends become spaces, so a field can never split a row: say
        // "x" becomes "say ""x""" inside quotes.
        out += c == '"' ? std::string("\"\"") : std::string(1, c == '\r' || c == '\n' ? ' ' : c);
    }
    return out + "\"";
}

// Holds an exclusive lock on the log for its lifetime.
class LogLock {
public:
    // flock blocks until the lock is free. A failure is recorded rather than thrown, so callers
    // that need the lock must check held().
    explicit LogLock(int fd) : fd_(fd), held_(::flock(fd, LOCK_EX) == 0) {}
    ~LogLock() {
        if (held_) {
            ::flock(fd_, LOCK_UN);
        }
    }
    // Copying is forbidden because both copies would unlock the same descriptor.
    LogLock(const LogLock&) = delete;
    LogLock& operator=(const LogLock&) = delete;
    bool held() const { return held_; }

private:
    int fd_;
    bool held_;
};

// Scans the run of decimal digits that starts at `at`. `end` gets the index one past the last
// digit, and the result says whether there was at least one digit. In "COM12,7", starting at index
// 3, end becomes 5.
bool digitsAt(std::string_view text, std::size_t at, std::size_t& end) {
    end = at;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) {
        ++end;
    }
    return end > at;
}

// ",COM<n>,<serial>," (or a line that starts with the port).
std::optional<int> serialAfterPort(std::string_view text, std::size_t com) {
    std::size_t end = 0;
    // com + 3 skips the letters COM. The port number must be digits followed directly by a comma.
    if (!digitsAt(text, com + 3, end) || end >= text.size() || text[end] != ',') {
        return std::nullopt;
    }
    const std::size_t start = end + 1;
    // The serial must be one to five digits and must end its field: a comma, a line end or the end
    // of the text. ",COM3,42,D1" gives 42. ",COM3,123456," and ",COM3,," give nothing.
    if (!digitsAt(text, start, end) || end - start > 5 ||
        (end < text.size() && text[end] != ',' && text[end] != '\n' && text[end] != '\r')) {
        return std::nullopt;
    }
    // There are at most five digits here, so stoi cannot overflow.
    return std::stoi(std::string(text.substr(start, end - start)));
}

// Returns 0 when fstat fails, so contents then reads nothing.
std::size_t fileSize(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
}

} // namespace

// Local time to the second, which becomes the first field of every row.
std::string nowText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// Each "COM" in the text is tried. The search resumes three characters later, so a glued torn line
// is still scanned for later rows.
std::set<int> serialsInLog(std::string_view text) {
    std::set<int> serials;
    for (std::size_t com = text.find("COM"); com != std::string_view::npos;
         com = text.find("COM", com + 3)) {
        // Only a COM that opens a field, right after a comma, counts. An occurrence at index 0 is
        // never taken.
        const bool fieldStart = com > 0 && text[com - 1] == ',';
        if (const auto serial = fieldStart ? serialAfterPort(text, com) : std::nullopt) {
            serials.insert(*serial);
        }
    }
    return serials;
}

Failure BatchLog::open(const std::filesystem::path& path, std::unique_ptr<BatchLog>& log,
                       std::optional<std::string>& tornLine) {
    tornLine.reset();
    // This must be checked before the open call, because O_CREAT makes the file exist afterwards;
    // only a newly created file needs its folder synced.
    const bool existed = std::filesystem::exists(path);
    // With O_APPEND, every write lands at the current end of the file, even when another process
    // appended in between.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return {EXIT_FILE, path.string() + ": the log cannot be opened for appending; check the "
                                           "folder and its permissions"};
    }
    // The log owns fd from here on. Every early return resets log, which closes the file.
    log.reset(new BatchLog(path, fd));
    // The header or the repairing line end is written under the lock, so two processes opening the
    // same log cannot both add one.
    const LogLock lock(fd);
    const std::string text = log->contents();
    std::string start;
    // Example: if the file ends "x\ny,COM3", tornLine becomes "y,COM3" and a single line end is
    // appended.
    if (text.empty()) {
        start = std::string(kBatchLogHeader) + "\n";
    } else if (text.back() != '\n') {
        // A row cut off by a crash: end it, so that the next row starts clean.
        tornLine = text.substr(
            text.find_last_of('\n') == std::string::npos ? 0 : text.find_last_of('\n') + 1);
        start = "\n";
    }
    if (!start.empty()) {
        // On a failed write the log object is dropped, so the caller never holds a log that cannot
        // be written.
        if (Failure f = log->appendLocked(start)) {
            log.reset();
            return f;
        }
    }
    // A new log's name is durable only once its folder is.
    if (!existed && syncFolder(path.has_parent_path() ? path.parent_path() : ".") != 0) {
        log.reset();
        return {EXIT_FILE, path.string() + ": the log's folder cannot be written to the disk; "
                                           "check the disk"};
    }
    return {};
}

BatchLog::~BatchLog() {
    ::close(fd_);
}

// Reads the whole file with pread at explicit offsets, which leaves the append position untouched.
// A short or failing read stops early, and the text is cut to the bytes actually read.
std::string BatchLog::contents() const {
    std::string text(fileSize(fd_), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n =
            ::pread(fd_, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    text.resize(done);
    return text;
}

Failure BatchLog::appendLocked(const std::string& line) {
    // Every caller holds the LogLock, so any bytes past `before` can only belong to this row.
    const std::size_t before = fileSize(fd_);
    if (writeAll(fd_, line) && ::fsync(fd_) == 0) {
        return {};
    }
    // Take back what part of the row reached the file: the log stays as it was.
    if (::ftruncate(fd_, static_cast<off_t>(before)) == 0) {
        ::fsync(fd_);
    }
    // The failure is returned even when the truncation itself fails.
    return {EXIT_FILE, path_.string() + ": the log cannot be written (the disk may be full); "
                                        "stopped with the log as it was"};
}

// Walks upward from `from` to kHighestSerialNumber. It returns false only when every one of those
// numbers is in the log: from 99998, with 99998 and 99999 both used. reserveSerial re-checks under
// the lock.
bool BatchLog::serialLeft(int from) const {
    const std::set<int> used = serialsInLog(contents());
    for (int n = from; n <= kHighestSerialNumber; ++n) {
        if (used.count(n) == 0) {
            return true;
        }
    }
    return false;
}

Failure BatchLog::reserveSerial(int from, const std::string& port, std::optional<int>& serial) {
    serial.reset();
    // Here a lock that cannot be taken is an error, because reading, choosing and appending must
    // not interleave with another process.
    const LogLock lock(fd_);
    if (!lock.held()) {
        return {EXIT_FILE, path_.string() + ": the log cannot be locked"};
    }
    const std::set<int> used = serialsInLog(contents());
    // Finds the lowest free number at or above `from`: with from 100 and 100 and 101 in the log,
    // next is 102.
    int next = from;
    while (next <= kHighestSerialNumber && used.count(next) != 0) {
        ++next;
    }
    // When no number is left, the result is success with serial unset; callers treat that as
    // exhaustion.
    if (next > kHighestSerialNumber) {
        return {};
    }
    // Writes four empty fields for types, channels and option, then RESERVED in the result column
    // and an empty error, which matches the nine header columns.
    const std::string row = nowText() + "," + csvField(port) + "," + std::to_string(next) +
                            ",,,,," + std::string(kReservedResult) + ",\n";
    if (Failure f = appendLocked(row)) {
        return f;
    }
    // The serial is set only after the row is on disk.
    serial = next;
    return {};
}

Failure BatchLog::append(const BatchRow& row) {
    const LogLock lock(fd_);
    // The serial column stays empty for a sensor refused before a number was reserved. The option
    // is masked to one byte and written as two hex digits, so 5 becomes 0x05.
    const std::string text = row.time + "," + csvField(row.port) + "," +
                             (row.serial ? std::to_string(*row.serial) : std::string()) + "," +
                             row.types + "," + std::to_string(row.channel1) + "," +
                             std::to_string(row.channel2) + "," +
                             formatText("0x%02X", row.optionByte & 0xFF) + "," +
                             (row.ok ? "OK" : "FAIL") + "," + csvField(row.error) + "\n";
    return appendLocked(text);
}
