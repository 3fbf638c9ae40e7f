// The batch log: a CSV file with one row per sensor handled, written row by
// row so that it is whole after every sensor, and the serial numbers it holds.
#pragma once

#include "cli/session.h"

#include <filesystem>
#include <set>
#include <string>

struct BatchRow {
    std::string time; // local time, ISO 8601
    std::string port;
    int serial = 0;
    std::string types; // "D1+N1"
    int channel1 = 0;
    int channel2 = 0;
    int optionByte = 0;
    bool ok = false;
    std::string error;
};

inline constexpr const char* kBatchLogHeader =
    "time,port,serial,types,channel1,channel2,option,result,error";

// The serial numbers already in the log (none when it does not exist yet).
Failure readLoggedSerials(const std::filesystem::path& path, std::set<int>& serials);
// Appends the row (and the header line to a new file), flushed to the disk.
Failure appendBatchRow(const std::filesystem::path& path, const BatchRow& row);
std::string nowText();
