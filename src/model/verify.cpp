/*
 * Checks a record before programming and compares what was sent with what the sensor answers.
 * channelsRefused forbids two measurements on one channel unless either is NONE or REMOTE.
 * compareSensors compares serial number, option byte and measurement #1, and measurement #2 unless
 * both records leave it NONE. On a mismatch it builds a sent/received text table and passes it to
 * errorReport.
 */
#include "model/verify.h"

#include "reporting/errorrecord.h"
#include "reporting/textformat.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

// appendText cuts the report at 511 characters, so a long report loses its tail.
constexpr std::size_t kReportSize = 512;

bool agree(const Measurement& a, const Measurement& b) {
    return a.type == b.type && a.variant == b.variant && a.channel == b.channel &&
           a.option == b.option;
}

void appendText(std::string& report, std::string_view text) {
    report += text;
    if (report.size() > kReportSize - 1) {
        report.resize(kReportSize - 1);
    }
}

template <class... Args> void appendLine(std::string& report, const char* fmt, Args... args) {
    appendText(report, formatText(fmt, args...));
}

// Each line shows the sent value, then the received one, in six-wide columns; options print in
// hex, e.g. 0x31 and 0x30 give "    31    30".
void appendMeasurement(std::string& report, const Measurement& s, const Measurement& r) {
    appendLine(report, "Type:          %6c%6c\n\r", s.type, r.type);
    appendLine(report, "Variant:       %6d%6d\n\r", s.variant, r.variant);
    appendLine(report, "Channel:       %6d%6d\n\r", s.channel, r.channel);
    appendLine(report, "Option(hex): %6X%6X\n\r", s.option, r.option);
}

} // namespace

// Example: DEPTH and TEMPERATURE both on channel 3 are refused; DEPTH with NONE on channel 3 is
// allowed.
bool channelsRefused(const SensorRecord& r) {
    const Measurement& m1 = r.measurement[0];
    const Measurement& m2 = r.measurement[1];
    const bool exempt =
        m1.type == NONE || m1.type == REMOTE || m2.type == NONE || m2.type == REMOTE;
    return m1.channel == m2.channel && !exempt;
}

int compareSensors(const SensorRecord& sent, const SensorRecord& received) {
    // When both records leave measurement #2 NONE, it is neither compared nor printed.
    const bool single = sent.measurement[1].type == NONE && received.measurement[1].type == NONE;
    bool same = sent.serialNumber == received.serialNumber &&
                sent.optionByte == received.optionByte &&
                agree(sent.measurement[0], received.measurement[0]);
    if (!single) {
        same = same && agree(sent.measurement[1], received.measurement[1]);
    }
    if (same) {
        return 0;
    }
    std::string report;
    if (single) {
        appendText(report, "              Sent   Received\n\r\n\r");
    }
    appendLine(report, "Serialnumber: %12d%12d\n\r", sent.serialNumber, received.serialNumber);
    appendLine(report, "Option(hex):  %12X%12X\n\r", sent.optionByte, received.optionByte);
    appendText(report, "\n\r");
    appendText(report, "Measure #1\n\r");
    appendMeasurement(report, sent.measurement[0], received.measurement[0]);
    if (!single) {
        appendText(report, "\n\r");
        appendText(report, "Measure #2\n\r");
        appendMeasurement(report, sent.measurement[1], received.measurement[1]);
    }
    return errorReport(
        1, {ERROR_GROUP_TYPE_CODES, 2, 0, 0, "compareSensors()", "Programming error", report});
}
