/*
 * Runs each session step through the uart and com-layer calls under an ErrorScope on the session's
 * own error record, then sorts any failure into a LinkOutcome that callers can show with
 * linkOutcomeText. Every failure goes through failed(), which stores the outcome and returns the
 * step's own result, and every success resets the outcome to Ok. exchange() tracks the last stage
 * its observer reached, so a failure is classed by where it stopped. A fully decoded answer's
 * version then feeds generation().
 */
#include "link/linksession.h"

#include "link/checksum.h"
#include "link/rs232.h"
#include "link/rs232ports.h"
#include "link/uart.h"
#include "model/generations.h"

namespace {

// Maps the status that a failed uartOpen left in the record; any status other than these three,
// kRs232InvalidParameter for example, becomes PortFailed.
LinkOutcome openOutcome(int status) {
    switch (status) {
    case kRs232CannotOpenPort:
        return LinkOutcome::NoSuchPort;
    case kRs232PortInUse:
        return LinkOutcome::PortInUse;
    case kRs232PermissionDenied:
        return LinkOutcome::PermissionDenied;
    default:
        return LinkOutcome::PortFailed;
    }
}

// The three serial cases are tested before the stage, so a checksum mismatch met while receiving
// is Garbled rather than NoAnswer. Otherwise a failure at Send is the port's, at Receive a missing
// answer, and at any later stage an answer that cannot be read.
LinkOutcome exchangeOutcome(const ErrorRecord& error, ExchangeStage failedAt) {
    if (error.group == ERROR_GROUP_SERIAL && error.status == kRs232DeviceGone) {
        return LinkOutcome::DeviceGone;
    }
    if (error.group == ERROR_GROUP_SERIAL && error.type == kErrorTypeAnswerTooSlow) {
        return LinkOutcome::TooSlow;
    }
    if (error.group == ERROR_GROUP_SERIAL && error.status == CHECKSUM_MISMATCH) {
        return LinkOutcome::Garbled;
    }
    switch (failedAt) {
    case ExchangeStage::Send:
        return LinkOutcome::PortFailed;
    case ExchangeStage::Receive:
        return LinkOutcome::NoAnswer;
    default:
        return LinkOutcome::NotUnderstood;
    }
}

} // namespace

std::string_view linkOutcomeText(LinkOutcome outcome) {
    switch (outcome) {
    case LinkOutcome::Ok:
        return "no failure";
    case LinkOutcome::NoSuchPort:
        return "there is no such serial port";
    case LinkOutcome::PortInUse:
        return "the port is in use by another program";
    case LinkOutcome::PermissionDenied:
        return "permission to open the port is denied";
    case LinkOutcome::DeviceGone:
        return "the device has gone";
    case LinkOutcome::NoAnswer:
        return "the sensor does not answer";
    case LinkOutcome::TooSlow:
        return "the sensor's answer came too slowly";
    case LinkOutcome::Garbled:
        return "the sensor's answer was garbled";
    case LinkOutcome::NotUnderstood:
        return "the sensor's answer cannot be read";
    case LinkOutcome::Refused:
        return "the settings cannot be written as a sentence";
    case LinkOutcome::PortFailed:
        break;
    }
    // PortFailed breaks out to this shared return, so every path yields a phrase, even a value
    // outside the enumeration.
    return "the serial port failed";
}

LinkSession::LinkSession(int port, int profile) : port_(port), profile_(profile) {}

LinkSession::~LinkSession() {
    close();
}

// Returns result unchanged, so a step can write return failed(r, ...) and still hand back the
// lower layer's code.
int LinkSession::failed(int result, LinkOutcome outcome) {
    outcome_ = outcome;
    return result;
}

int LinkSession::open() {
    const ErrorScope scope(error_);
    // Closing this session's own port first keeps findPort below from reporting it as PortInUse
    // against itself when the session reopens.
    close();
    // Opening a number closes what was open on it: another session's port
    // is not taken away from it.
    if (rs232::validPortNumber(port_) && rs232::findPort(port_)) {
        // No library call ran here, so the record is filled by hand to carry kRs232PortInUse like
        // a failed open would.
        errorFill({ERROR_GROUP_SERIAL, kErrorTypeLibrary, kRs232PortInUse, 0, "OpenComConfig()",
                   "RS232 library error", ""});
        return failed(1, LinkOutcome::PortInUse);
    }
    if (uartOpen(port_, kLinkBaudRate) != 0) {
        return failed(1, openOutcome(error_.status));
    }
    open_ = true;
    outcome_ = LinkOutcome::Ok;
    return 0;
}

void LinkSession::close() {
    if (open_) {
        const ErrorScope scope(error_);
        uartClose(port_);
        // Cleared whatever uartClose returned, so a second close() or the destructor does nothing.
        open_ = false;
    }
}

int LinkSession::wakeup(const WakeupProgress& progress, const WakeupPause& pause) {
    const ErrorScope scope(error_);
    if (const int r = comWakeup(port_, progress, pause); r != 0) {
        // A wake-up only sends, so its failures count as the Send stage: PortFailed unless the
        // record names a gone device, a slow answer or a checksum mismatch.
        return failed(r, exchangeOutcome(error_, ExchangeStage::Send));
    }
    outcome_ = LinkOutcome::Ok;
    return 0;
}

int LinkSession::exchange(std::string& sentence, SensorRecord& record,
                          const ExchangeObserver& observe) {
    const ErrorScope scope(error_);
    // Starts at Send so a failure before the observer hears of any stage counts as a port failure;
    // each reported stage overwrites it.
    ExchangeStage failedAt = ExchangeStage::Send;
    // Cleared first so notes() describes only this exchange, even one that fails.
    notes_ = {};
    const int r = comExchange(
        port_, sentence, record,
        [&](ExchangeStage stage, int result) {
            failedAt = stage;
            if (observe) {
                observe(stage, result);
            }
        },
        &notes_);
    if (r != 0) {
        return failed(r, exchangeOutcome(error_, failedAt));
    }
    // Only a successful exchange updates the version, so generation() reflects the last answer
    // decoded in full.
    rs232Version_ = record.rs232Version;
    outcome_ = LinkOutcome::Ok;
    return 0;
}

int LinkSession::buildProgramSentence(const SensorRecord& record, std::string& sentence) {
    const ErrorScope scope(error_);
    if (const int r = comCreateProgramString(record, profile_, sentence); r != 0) {
        return failed(r, LinkOutcome::Refused);
    }
    outcome_ = LinkOutcome::Ok;
    return 0;
}

int LinkSession::generation() const {
    const auto found = generationByVersion(rs232Version_);
    // A version that generationByVersion does not find gives 0.
    return found ? found->number : 0;
}
