// The batch log: a CSV file that says which serial numbers have been given.
//
//   BatchLog::open(path, log, torn)   opens or creates it, checks it can be
//                                     appended to, ends a torn last line
//   log.reserveSerial(from, port, n)  under an exclusive lock: re-reads the
//                                     log, takes the lowest free number from
//                                     `from` on and appends a reservation row
//   log.append(row)                   the outcome of a sensor, a row of its own
//   serialsInLog(text)                the serial numbers a log's text holds
//
// A number is reserved, on the disk, before the sensor is sent it; the
// reservation stands whatever happens after, so no number is given twice,
// whether by two batches on one log, a crash or a full disk. Every row is one
// write followed by fsync; a row that cannot be written whole is taken back.
#pragma once

#include "cli/session.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

struct BatchRow {
    std::string time; // local time, ISO 8601
    std::string port;
    std::optional<int> serial; // none when the sensor was refused before one was given
    std::string types;         // "D1+N1"
    int channel1 = 0;
    int channel2 = 0;
    int optionByte = 0;
    bool ok = false;
    std::string error;
};

inline constexpr const char* kBatchLogHeader =
    "time,port,serial,types,channel1,channel2,option,result,error";
// The result field of a row that reserves a serial number.
inline constexpr std::string_view kReservedResult = "RESERVED";

class BatchLog {
public:
    // `tornLine` is set to the text of a last line that had no line end.
    static Failure open(const std::filesystem::path& path, std::unique_ptr<BatchLog>& log,
                        std::optional<std::string>& tornLine);
    ~BatchLog();
    BatchLog(const BatchLog&) = delete;
    BatchLog& operator=(const BatchLog&) = delete;

    // The lowest number from `from` on that the log does not hold, reserved
    // for a sensor on `port`; nothing when none is left up to 99999.
    Failure reserveSerial(int from, const std::string& port, std::optional<int>& serial);
    // Whether a number from `from` on is still free (looked at without a lock).
    bool serialLeft(int from) const;
    Failure append(const BatchRow& row);
    const std::filesystem::path& path() const { return path_; }

private:
    BatchLog(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
    Failure appendLocked(const std::string& line);
    std::string contents() const;

    std::filesystem::path path_;
    int fd_;
};

// Every serial number the text names in a row's port-and-serial fields, also
// in rows glued together by a torn line.
std::set<int> serialsInLog(std::string_view text);
std::string nowText();
