// Sentences of the simulated sensor: framing and checksum, the status and function-list
// sentences it sends, and the requests and programming sentences it understands.
#pragma once

#include "qbsim.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qbsim {

// XOR of all bytes of a sentence body (the text between '$' and '*').
std::uint8_t xorChecksum(std::string_view body);

// "$" + body + "*" + two upper-case hex digits + "\r\n".
std::string frameSentence(std::string_view body);

// The body of a received line "$body*HH\r\n" (exactly that shape, upper-case digits).
enum class FrameCheck { Ok, BadFrame, BadChecksum };
FrameCheck checkFrame(std::string_view line, std::string* body);

// "RV52,..." with 4, 13 or 19 commas for generations 2, 3 and 4.
std::string statusBody(const SensorState& state);

// "RV52,ANS,2,<count>,<entry>,...". With `entries` > 0 the list is that long, repeating
// the device's entries (or "D1" when it has none).
std::string functionListBody(const SensorState& state, int entries = 0);

enum class Request { Status, FunctionList, Program, Unknown };
Request classifyRequest(std::string_view body, int generation);

// Applies a programming sentence body of the state's generation. Leaves the state as it
// was and answers false when the body is not such a sentence.
bool applyProgramming(SensorState& state, std::string_view body,
                      ProgramField ignore = ProgramField::None);

} // namespace qbsim
