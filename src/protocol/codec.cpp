/*
 * Finds the codec row of a sentence generation. codecFor searches the constant table by
 * rs232Version and returns a pointer into it, or nullptr on no match; the static_assert keeps one
 * row per generation.
 */
#include "protocol/codec.h"

#include "model/generations.h"
#include "protocol/sentences.h"

#include <algorithm>

namespace {

constexpr std::array<GenerationCodec, 3> kCodecs{{
    {kRs232Generation2, decodeVer2Sentence, programVer2Sentence, false},
    {kRs232Generation3, decodeVer3Sentence, programVer3Sentence, false},
    {kRs232Generation4, decodeVer4Sentence, programVer4Sentence, true},
}};
static_assert(kCodecs.size() == kGenerations.size(), "a codec for every generation");

} // namespace

const GenerationCodec* codecFor(int rs232Version) {
    const auto row = std::ranges::find(kCodecs, rs232Version, &GenerationCodec::rs232Version);
    return row == kCodecs.end() ? nullptr : &*row;
}
