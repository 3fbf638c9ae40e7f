// Arbitrary bytes as a sensor's answer, taken the way the link layer takes
// them: split into fields, recognised by its commas and decoded by the
// generation's decoder, then built back into a programming sentence. Nothing
// may overrun, the fields and the record's limits must hold, and every built
// sentence must be one that the checksum layer completes and accepts.
#include "i18n/strings.h"
#include "link/checksum.h"
#include "link/comlink.h"
#include "model/profiles.h"
#include "model/sensortypes.h"
#include "reporting/debuglog.h"
#include "reporting/popups.h"
#include "sentencechecks.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

void checkFields(std::string_view text) {
    std::vector<std::string> fields;
    int count = -1;
    const int result = comDecode(text, fields, count);
    require(result == 0 || result == 1 || result == 3 || result == 4);
    if (text.find('$') == std::string_view::npos) {
        require(result == 3 || result == 1);
    }
    if (result == 0) {
        require(count >= 0 && count <= kMaxFields);
        require(fields.size() == static_cast<std::size_t>(count));
        for (const std::string& field : fields) {
            require(!field.empty() && field.size() <= static_cast<std::size_t>(kMaxFieldLength));
        }
    }
}

void checkBuilt(int result, const std::string& sentence) {
    checkFramed(result, sentence);
    if (result != 0) {
        return;
    }
    std::string framed = sentence;
    require(checksumAdd(framed) == CHECKSUM_OK);
    std::uint8_t received = 0;
    std::uint8_t calculated = 0;
    require(checksumControl(framed, received, calculated) == CHECKSUM_OK);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StringTable* strings = nullptr;
    initStrings(strings);
    SensorTypeTable* types = nullptr;
    initSensorTypes(types);
    // Anything that still shows a box is answered at once.
    SetPopupResponder([](const RecordedPopup&) { return 1; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const int profile = static_cast<int>(size % 3);

    checkFields(text);
    const int commas = numberOfCommas(text);
    require(commas >= 0 && static_cast<std::size_t>(commas) <= size);

    // The link's own dispatch, short of the function-list exchange of
    // generation 4, which needs a sensor on the line.
    const int generation = findRS232Version(text);
    require(generation >= 0 && generation <= 3);
    if (generation != 3) {
        SensorRecord record;
        std::string answer(text);
        // No function list is asked for, so the port is never used.
        const int result = comDecodeSensorMessage(0, record, answer);
        require(record.rs232Version == generation);
        require(generation != 0 || result == 1);
        checkRecord(record);
        std::string sentence = "stale";
        checkBuilt(comCreateProgramString(record, profile, sentence), sentence);
    }

    ClearRecordedPopups();
    debugClearLog();
    return 0;
}
