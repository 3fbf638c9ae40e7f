// The link layer: wake the sensor, send a sentence with its checksum,
// receive and split an answer, recognise the sentence generation and decode
// the answer (with the function list of generation 4), build the
// programming sentence of the record's generation.
#pragma once

#include "model/sensorrecord.h"

#include <string>
#include <string_view>
#include <vector>

inline constexpr int kWakeupBurstLength = 500;
inline constexpr char kWakeupByte = 0x0F;
inline constexpr int kMaxFields = 40;
inline constexpr int kMaxFieldLength = 39;
inline constexpr int kMaxSentenceLength = 255;
inline constexpr int kFunctionListBufferSize = 128;

int comWakeupWithMessage(int port, int parentPanel);
int comSend(int port, std::string& sentence);
int comReceive(int port, std::string& answer);
int comDecode(std::string_view text, std::vector<std::string>& fields, int& count);
int numberOfCommas(std::string_view text);
int findRS232Version(std::string_view text);
int comDecodeSensorMessage(SensorRecord& record, std::string& answer);
int comCreateProgramString(SensorRecord record, std::string& output);
