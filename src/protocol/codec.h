// The codec of each sentence generation, one row each: how a status answer
// is decoded into a record and how a programming sentence is built from one.
// Which generation an answer speaks is told by its commas (model/generations.h).
#pragma once

#include "model/sensorrecord.h"
#include "protocol/sentences.h"

#include <array>
#include <string>
#include <string_view>

struct GenerationCodec {
    int rs232Version;
    int (*decode)(std::string_view answer, SensorRecord& record, DecodeNotes* notes);
    // The profile decides whether the serial number is carried.
    int (*build)(SensorRecord record, int profile, std::string& output);
    // Generation 4 names the functions of its FPGA in a second answer.
    bool asksFunctionList;
};

// The codec of the record's generation, or none.
const GenerationCodec* codecFor(int rs232Version);
