// What the decoder and dispatch fuzz targets require of a decoded record and
// of a built sentence; a broken requirement aborts, which libFuzzer reports.
#pragma once

#include "model/sensorrecord.h"
#include "reporting/fixedtext.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

inline void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

template <std::size_t N> void requireTerminated(const FixedText<N>& text) {
    require(std::memchr(text.data(), '\0', N) != nullptr);
}

inline void checkRecord(const SensorRecord& record) {
    requireTerminated(record.swVersion);
    requireTerminated(record.reserve1);
    requireTerminated(record.reserve2);
    require(record.functionCount <= MAX_FUNCTIONS);
}

// A refused sentence is left empty; a built one is framed from "$RV52," to
// one closing '*'.
inline void checkFramed(int result, const std::string& sentence) {
    if (result != 0) {
        require(sentence.empty());
        return;
    }
    require(sentence.starts_with("$RV52,") && sentence.ends_with('*'));
    require(sentence.find('*') == sentence.size() - 1);
}
