// printf-style formatting into a std::string, for the texts the records and
// the window show.
#pragma once

#include <cstdio>
#include <string>

// The formatted text; a NUL character ends it, as it would in C.
template <typename... Args> std::string formatText(const char* fmt, Args... args) {
    const int n = std::snprintf(nullptr, 0, fmt, args...);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    std::snprintf(out.data(), out.size() + 1, fmt, args...);
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}
