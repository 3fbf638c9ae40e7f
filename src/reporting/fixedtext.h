// Fixed-capacity, NUL-terminated texts as the records of the program hold them.
//
//   FixedText<N>  an array of N bytes holding at most N - 1 bytes of UTF-8 and a NUL
//   setText(t, s) copies s into t, cut at a character boundary so that it fits
//   textOf(t)     the text up to its NUL, as a string_view
//   fitsText<N>(s) whether s fits without being cut
//   fittingLength(s, max) how much of s fits in max bytes, cut at a character boundary
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

template <std::size_t N> using FixedText = std::array<char, N>;

// Length of the longest prefix of s that holds at most max bytes and does not
// end inside a multi-byte UTF-8 sequence.
inline std::size_t fittingLength(std::string_view s, std::size_t max) {
    if (s.size() <= max) {
        return s.size();
    }
    std::size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) {
        --n;
    }
    return n;
}

template <std::size_t N> void setText(FixedText<N>& dst, std::string_view src) {
    static_assert(N > 0);
    const std::size_t n = fittingLength(src, N - 1);
    if (n != 0) { // an empty view may have no data pointer at all
        std::memcpy(dst.data(), src.data(), n);
    }
    dst[n] = '\0';
}

template <std::size_t N> std::string_view textOf(const FixedText<N>& t) {
    return std::string_view(t.data(), strnlen(t.data(), N));
}

template <std::size_t N> bool fitsText(std::string_view s) {
    return s.size() <= N - 1;
}
