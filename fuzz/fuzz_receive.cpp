// Arbitrary bytes from the serial line: they are cut into lines the way
// uartReceive assembles them (up to a line feed, or until the line buffer is
// full) and every line goes through the framing and checksum checks. Zero and
// high-bit bytes stay in: the receive path refuses them before the checks,
// but the checks must cope with any byte. The results must agree with what
// the line holds, and any sentence that checksumAdd completes must pass.
#include "link/checksum.h"
#include "link/uart.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool isUpperHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

void checkLine(std::string_view line) {
    std::uint8_t received = 0;
    std::uint8_t calculated = 0;
    const int result = checksumControl(line, received, calculated);
    const std::size_t dollar = line.find('$');
    const std::size_t star = line.find('*');
    if (dollar == std::string_view::npos) {
        require(result == CHECKSUM_NO_DOLLAR);
        return;
    }
    if (star == std::string_view::npos) {
        require(result == CHECKSUM_NO_STAR);
        return;
    }
    require(result == CHECKSUM_OK || result == CHECKSUM_MISMATCH);
    std::uint8_t sum = 0;
    require(checksumCalc(line, sum) == CHECKSUM_OK && sum == calculated);
    if (result == CHECKSUM_OK) {
        require(received == calculated);
        require(star + 2 < line.size() && isUpperHex(line[star + 1]) && isUpperHex(line[star + 2]));
    }

    // The same body sent by this program: "$" + body + "*" completed by
    // checksumAdd. Both sides skip nothing in a body free of '$'.
    if (dollar < star) {
        const std::string_view body = line.substr(dollar + 1, star - dollar - 1);
        if (body.find('$') == std::string_view::npos) {
            std::string sentence = "$" + std::string(body) + "*";
            require(checksumAdd(sentence) == CHECKSUM_OK);
            require(sentence.size() == body.size() + 6);
            require(checksumControl(sentence, received, calculated) == CHECKSUM_OK);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t pos = 0;
    while (pos < input.size()) {
        std::string line;
        while (pos < input.size()) {
            const char c = input[pos++];
            line += c;
            if (c == '\n' || line.size() >= static_cast<std::size_t>(kLineBufferSize - 1)) {
                break;
            }
        }
        checkLine(line);
    }
    return 0;
}
