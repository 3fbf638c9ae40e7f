// The "$RV52" sentences: status answers of generations 2, 3 and 4 decoded
// into a sensor record, and programming sentences built from one. Sentences
// are handled from '$' to '*'; checksum and line end belong to the link, and
// so do the information blocks written after decoding (model/sensorinfo.h).
#pragma once

#include "model/sensorrecord.h"

#include <string>
#include <string_view>

inline constexpr std::string_view kStatusRequest = "$RV52,*";
inline constexpr std::string_view kFunctionListRequest = "$RV52,REQ,2*";

// What a decoder met that did not stop it; the caller tells the user.
struct DecodeNotes {
    // A generation-4 option field of more than four digits, read as 0
    // (kHexMessage, protocol/fields.h).
    bool optionNotHex = false;
};

// The decoders fill the record and, when given, the notes; nothing else.
int decodeVer2Sentence(std::string_view answer, SensorRecord& record, DecodeNotes* notes = nullptr);
int decodeVer3Sentence(std::string_view answer, SensorRecord& record, DecodeNotes* notes = nullptr);
int decodeVer4Sentence(std::string_view answer, SensorRecord& record, DecodeNotes* notes = nullptr);
// The factory profile (PROFILE_FACTORY) adds the serial number to generations
// 3 and 4; generation 2 carries the same sentence for every profile.
int programVer2Sentence(SensorRecord record, int profile, std::string& output);
int programVer3Sentence(SensorRecord record, int profile, std::string& output);
int programVer4Sentence(SensorRecord record, int profile, std::string& output);
