/*
 * Looks up the kGenerations table by one field at a time, each lookup returning a copy of the
 * first matching row or nothing.
 */
#include "model/generations.h"

#include <algorithm>

namespace {

std::optional<Generation> find(int Generation::*key, int value) {
    const auto row = std::ranges::find(kGenerations, value, key);
    if (row == kGenerations.end()) {
        return std::nullopt;
    }
    return *row;
}

} // namespace

std::optional<Generation> generationByVersion(int rs232Version) {
    return find(&Generation::rs232Version, rs232Version);
}

std::optional<Generation> generationByNumber(int number) {
    return find(&Generation::number, number);
}

std::optional<Generation> generationByCommas(int commas) {
    return find(&Generation::commas, commas);
}

int generationNumber(const SensorRecord& record) {
    const auto generation = generationByVersion(record.rs232Version);
    // For example rs232Version 2 finds the row {2, 3, 13, 1} and gives 3, while a version that no
    // row holds gives 0.
    return generation ? generation->number : 0;
}
