// A conversation with the sensor on one serial port: the session owns its
// port (open until it is closed or destroyed), the profile it programs in,
// the sentence generation the sensor answered in, and its own error record.
// Nothing it does touches the program's error record, so sessions on
// several ports may run at once, each on a thread of its own.
//
//   LinkSession s(port, PROFILE_USER);
//   s.open(); s.wakeup(...); s.exchange(request, record);
//   s.buildProgramSentence(record, sentence); s.exchange(sentence, readBack);
//   on failure: s.outcome() says what kind, s.error() the whole report.
#pragma once

#include "link/comlink.h"
#include "model/sensorrecord.h"
#include "reporting/errorrecord.h"

#include <string>
#include <string_view>

// What went wrong, as a caller decides what to tell the user.
enum class LinkOutcome {
    Ok,
    NoSuchPort,       // no device behind the port's number
    PortInUse,        // another program (or session) holds it
    PermissionDenied, // the user may not open the device
    DeviceGone,       // the device hung up or was unplugged
    NoAnswer,         // nothing came within the time-out
    TooSlow,          // an answer began but took longer than a whole answer may
    Garbled,          // an answer came whose checksum does not match
    NotUnderstood,    // an answer of no known generation, or that does not decode
    Refused,          // the record cannot be written as a sentence of its generation
    PortFailed,       // any other failure of the serial port
};

// A short English phrase for an outcome ("the sensor does not answer").
std::string_view linkOutcomeText(LinkOutcome outcome);

class LinkSession {
public:
    LinkSession(int port, int profile);
    ~LinkSession();
    LinkSession(const LinkSession&) = delete;
    LinkSession& operator=(const LinkSession&) = delete;

    // 0, or 1 with the failure in error().
    int open();
    void close();
    // The wake-up burst and its quiet (see comWakeup).
    int wakeup(const WakeupProgress& progress, const WakeupPause& pause);
    // Sends `sentence` (its checksum appended) and decodes the status answer
    // into `record`; `observe` is told each stage. 0, or the failing stage's result.
    int exchange(std::string& sentence, SensorRecord& record, const ExchangeObserver& observe = {});
    // The programming sentence of the record's generation, in this session's profile.
    int buildProgramSentence(const SensorRecord& record, std::string& sentence);

    int port() const { return port_; }
    int profile() const { return profile_; }
    bool isOpen() const { return open_; }
    // The generation number (2, 3, 4) of the last answer decoded, 0 before.
    int generation() const;
    // The last failure of this session.
    const ErrorRecord& error() const { return error_; }
    // What the last exchange's decoder met that did not stop it.
    const DecodeNotes& notes() const { return notes_; }
    LinkOutcome outcome() const { return outcome_; }

private:
    int failed(int result, LinkOutcome outcome);
    int port_;
    int profile_;
    int rs232Version_ = 0;
    bool open_ = false;
    ErrorRecord error_{};
    DecodeNotes notes_{};
    LinkOutcome outcome_ = LinkOutcome::Ok;
};
