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

using Decoder = int (*)(std::string_view, SensorRecord&, DecodeNotes*);
using Builder = int (*)(SensorRecord, int, std::string&);

void decodeAndBuild(std::string_view text, int generation, int profile, Decoder decode,
                    Builder build) {
    SensorRecord record;
    record.rs232Version = generation;
    DecodeNotes notes;
    decode(text, record, &notes);
    checkRecord(record);
    std::string sentence = "stale";
    checkFramed(build(record, profile, sentence), sentence);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SensorTypeTable* types = nullptr;
    initSensorTypes(types);
    // Anything that still shows a box is answered at once.
    SetPopupResponder([](const RecordedPopup&) { return 1; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const int profile = static_cast<int>(size % 3);

    // Every decoder copes with any text, whatever its comma count.
    decodeAndBuild(text, 1, profile, decodeVer2Sentence, programVer2Sentence);
    decodeAndBuild(text, 2, profile, decodeVer3Sentence, programVer3Sentence);
    decodeAndBuild(text, 3, profile, decodeVer4Sentence, programVer4Sentence);

    ClearRecordedPopups();
    debugClearLog();
    return 0;
}
