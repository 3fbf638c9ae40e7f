// Arbitrary bytes as a sensor's answer, decoded by every generation's decoder
// and built back into a programming sentence. Nothing may overrun, the
// record's limits must hold, and every built sentence must be framed from
// '$' to one closing '*'. The link's splitting and dispatch of the same bytes
// are fuzzed by fuzz_dispatch.
#include "model/profiles.h"
#include "model/sensortypes.h"
#include "protocol/sentences.h"
#include "reporting/debuglog.h"
#include "reporting/popups.h"
#include "sentencechecks.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

GuiItemTable guiItems{};

using Decoder = int (*)(std::string_view, SensorRecord&);
using Builder = int (*)(SensorRecord, int, std::string&);

void decodeAndBuild(std::string_view text, int generation, Decoder decode, Builder build) {
    SensorRecord record;
    record.rs232Version = generation;
    decode(text, record);
    checkRecord(record);
    std::string sentence = "stale";
    checkFramed(build(record, getCurrentProfile(), sentence), sentence);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SensorTypeTable* types = nullptr;
    initSensorTypes(types);
    initProfiles(PROFILE_USER, &guiItems);
    // String2Hex and the type code conversions show message boxes: answer them.
    SetPopupResponder([](const RecordedPopup&) { return 1; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    initProfiles(static_cast<int>(size % 3), &guiItems);

    // Every decoder copes with any text, whatever its comma count.
    decodeAndBuild(text, 1, decodeVer2Sentence, programVer2Sentence);
    decodeAndBuild(text, 2, decodeVer3Sentence, programVer3Sentence);
    decodeAndBuild(text, 3, decodeVer4Sentence, programVer4Sentence);

    ClearRecordedPopups();
    debugClearLog();
    return 0;
}
