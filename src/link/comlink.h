// The link layer: wake the sensor, send a sentence with its checksum,
// receive and split an answer, recognise the sentence generation and decode
// the answer (with the function list of generation 4), build the
// programming sentence of the record's generation.
#pragma once

#include "model/sensorrecord.h"
#include "protocol/sentences.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kWakeupBurstLength = 500;
inline constexpr char kWakeupByte = 0x0F;
inline constexpr int kMaxFields = 40;
inline constexpr int kMaxFieldLength = 39;
inline constexpr int kMaxSentenceLength = 255;
inline constexpr int kFunctionListBufferSize = 128;

// The stages of one exchange with the sensor, in order.
enum class ExchangeStage { Send, Receive, Split, Decode };
// Told the percentage of the wake-up reached (25, 50, 75).
using WakeupProgress = std::function<void(int percent)>;
// Waits the given time (the window keeps painting meanwhile, a program
// without one sleeps).
using WakeupPause = std::function<void(double seconds)>;
// Told each stage of an exchange with its result, before that result is
// looked at.
using ExchangeObserver = std::function<void(ExchangeStage stage, int result)>;

// Wakes the sensor: the burst, then a moment of quiet before the first request.
int comWakeup(int port, const WakeupProgress& progress, const WakeupPause& pause);
// Sends `sentence` (its checksum appended), receives the sensor's status
// answer, logs both with the answer's fields and decodes the answer into
// `record`. 0, or the result of the stage that failed.
// `notes`, when given, is told what the decoder met that did not stop it.
int comExchange(int port, std::string& sentence, SensorRecord& record,
                const ExchangeObserver& observe, DecodeNotes* notes = nullptr);
int comSend(int port, std::string& sentence);
int comReceive(int port, std::string& answer);
int comDecode(std::string_view text, std::vector<std::string>& fields, int& count);
int numberOfCommas(std::string_view text);
int findRS232Version(std::string_view text);
// Decodes a status answer received on `port` into `record`; for generation 4
// it then asks the sensor on that port for its function list.
int comDecodeSensorMessage(int port, SensorRecord& record, std::string& answer,
                           DecodeNotes* notes = nullptr);
// The programming sentence of the record's generation; the factory profile
// (PROFILE_FACTORY) adds the serial number.
int comCreateProgramString(SensorRecord record, int profile, std::string& output);
