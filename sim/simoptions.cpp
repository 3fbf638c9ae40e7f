/*
 * Turns command-line arguments, and the key=value lines of --config files, into Options for the
 * simulator. collectPairs flattens the arguments into an ordered list of (key, value) pairs,
 * expanding each --config file in place. parseOptions then reads --generation from that list,
 * builds the default sensor of that generation, and applies every pair in order through the
 * kSettings table, so a later pair overrides an earlier one. Each table entry checks its text with
 * a small converter. Any bad input throws std::invalid_argument with a message beginning "--key:
 * ".
 */
#include "simoptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace qbsim {

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Marked noreturn so that converters such as toFlag and toProgramField can end in a call to it
// without a return statement.
[[noreturn]] void fail(const std::string& key, const std::string& why) {
    throw std::invalid_argument("--" + key + ": " + why);
}

// Parses a whole integer in the given base and throws unless it lies in lo..hi. In base 16 an
// optional "0x" or "0X" prefix is dropped first, so "0x1F" and "1f" both give 31. strtol skips
// leading white space and takes a sign, so " 12" and "+12" also pass.
long toInteger(const std::string& key, const std::string& value, int base, long lo, long hi) {
    std::string text = value;
    if (base == 16 && (text.starts_with("0x") || text.starts_with("0X"))) {
        text.erase(0, 2);
    }
    // strtol sets errno on overflow but never clears it, so it is reset here to make the ERANGE
    // check below refer to this call only.
    errno = 0;
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, base);
    // The text is tested after the prefix is removed, so a bare "0x" counts as empty and is
    // rejected. The message quotes the value as the user gave it, prefix included.
    if (text.empty() || *end != '\0' || errno != 0 || n < lo || n > hi) {
        fail(key, "'" + value + "' is not a number from " + std::to_string(lo) + " to " +
                      std::to_string(hi) + (base == 16 ? " (hexadecimal)" : ""));
    }
    return n;
}

// Accepts a value only when strtod consumes all of it: "3.6" gives 3.6 and "1e3" gives 1000, while
// "3.6V" is rejected.
double toDouble(const std::string& key, const std::string& value) {
    char* end = nullptr;
    const double x = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0') {
        fail(key, "'" + value + "' is not a number");
    }
    return x;
}

// A bare flag such as --verbose reaches here with an empty value, which counts as yes.
// "--verbose=no" and a config line "verbose = off" turn it off.
bool toFlag(const std::string& key, const std::string& value) {
    if (value.empty() || value == "1" || value == "yes" || value == "true" || value == "on") {
        return true;
    }
    if (value == "0" || value == "no" || value == "false" || value == "off") {
        return false;
    }
    fail(key, "'" + value + "' is not yes or no");
}

// Takes whole milliseconds only, from 0 to 3600000 (one hour); "2.5" is rejected.
std::chrono::milliseconds toMilliseconds(const std::string& key, const std::string& value) {
    return std::chrono::milliseconds(toInteger(key, value, 10, 0, 3600000));
}

// A text that can stand in a sentence field.
std::string toFieldText(const std::string& key, const std::string& value) {
    // The text goes into a comma-separated sentence, so only printable ASCII from space to '~' is
    // allowed, without ',' (field separator), '*' (checksum start) or '$' (sentence start). An
    // empty text passes.
    const bool clean = std::ranges::all_of(
        value, [](char c) { return c >= ' ' && c < 0x7F && c != ',' && c != '*' && c != '$'; });
    if (!clean) {
        fail(key, "a field text may not hold ',', '*', '$' or control characters");
    }
    return value;
}

// Takes exactly two characters: a letter from kLetters and a digit from 1 to 9. "D1" gives type
// 'D' and variant 1. Channel and option keep the Measure defaults.
Measure toTypeCode(const std::string& key, const std::string& value) {
    static constexpr std::string_view kLetters = "DTCBWSRHEXVPNQUMJKL";
    if (value.size() != 2 || kLetters.find(value[0]) == std::string_view::npos || value[1] < '1' ||
        value[1] > '9') {
        fail(key, "'" + value + "' is not a type code such as D1 or S2");
    }
    Measure m;
    m.type = value[0];
    m.variant = value[1] - '0';
    return m;
}

// Splits at commas and skips empty entries, so "S1,,D1," gives {"S1", "D1"}. Each entry is checked
// with toTypeCode, which throws on a bad one, and is then kept as text. An empty value gives an
// empty list.
std::vector<std::string> toFunctionList(const std::string& key, const std::string& value) {
    std::vector<std::string> list;
    std::stringstream in(value);
    std::string entry;
    while (std::getline(in, entry, ',')) {
        if (!entry.empty()) {
            toTypeCode(key, entry);
            list.push_back(entry);
        }
    }
    return list;
}

// ORs the named kinds together: "status,program" gives 2 | 4 = 6, and "all" gives 15. An empty
// value reads no words and gives 0. An empty word between two commas fails.
unsigned toAnswerKinds(const std::string& key, const std::string& value) {
    unsigned kinds = 0;
    std::stringstream in(value);
    std::string word;
    while (std::getline(in, word, ',')) {
        if (word == "keepalive") {
            kinds |= KeepAliveAnswer;
        } else if (word == "status") {
            kinds |= StatusAnswer;
        } else if (word == "program") {
            kinds |= ProgramAnswer;
        } else if (word == "functions") {
            kinds |= FunctionAnswer;
        } else if (word == "all") {
            kinds |= AllAnswers;
        } else {
            fail(key, "'" + word + "' is not keepalive, status, program, functions or all");
        }
    }
    return kinds;
}

// Maps the --ignore-field word to a ProgramField. "none" restores the default of ignoring nothing.
ProgramField toProgramField(const std::string& key, const std::string& value) {
    if (value == "type") {
        return ProgramField::Type;
    }
    if (value == "channel1") {
        return ProgramField::Channel1;
    }
    if (value == "option") {
        return ProgramField::Option;
    }
    if (value == "channel2") {
        return ProgramField::Channel2;
    }
    if (value == "serial") {
        return ProgramField::SerialNumber;
    }
    if (value == "none") {
        return ProgramField::None;
    }
    fail(key, "'" + value + "' is not type, channel1, channel2, option, serial or none");
}

// One command-line option. When takesValue is false, the option may stand alone and receives a
// value only through "key=value". apply converts the text and stores it in Options.
struct Setting {
    std::string_view key;
    bool takesValue;
    void (*apply)(Options&, const std::string& key, const std::string& value);
};

// Takes an option byte in hexadecimal, 0 to FF: "B0" and "0xb0" both give 176.
std::uint8_t toByte(const std::string& key, const std::string& value) {
    return static_cast<std::uint8_t>(toInteger(key, value, 16, 0, 0xFF));
}

// clang-format off
const std::array kSettings{
    Setting{"generation", true, [](Options&, const std::string&, const std::string&) {}},
    Setting{"link", true, [](Options& o, const std::string&, const std::string& v) { o.config.linkPath = v; }},
    Setting{"line", true, [](Options& o, const std::string& k, const std::string& v) { o.line = static_cast<int>(toInteger(k, v, 10, 0, 100000)); }},
    Setting{"verbose", false, [](Options& o, const std::string& k, const std::string& v) { o.verbose = toFlag(k, v); }},
    Setting{"help", false, [](Options& o, const std::string& k, const std::string& v) { o.help = toFlag(k, v); }},
    // Wire and sleep
    Setting{"wire-timing", false, [](Options& o, const std::string& k, const std::string& v) { o.config.timing.wire = toFlag(k, v); }},
    Setting{"answer-delay", true, [](Options& o, const std::string& k, const std::string& v) { o.config.timing.answerDelay = toMilliseconds(k, v); }},
    Setting{"quiet-period", true, [](Options& o, const std::string& k, const std::string& v) {
        // Seconds may be fractional. They are scaled to milliseconds and truncated toward zero:
        // "2.5" gives 2500 ms, and "0.0004" gives 0.
        o.config.timing.quietPeriod = std::chrono::milliseconds(static_cast<long>(toDouble(k, v) * 1000.0)); }},
    Setting{"wake-burst", true, [](Options& o, const std::string& k, const std::string& v) {
        o.config.timing.wakeBurst = static_cast<int>(toInteger(k, v, 10, 1, 100000)); }},
    Setting{"awake", false, [](Options& o, const std::string& k, const std::string& v) { o.config.timing.startAwake = toFlag(k, v); }},
    Setting{"keep-alive-answer", true, [](Options& o, const std::string& k, const std::string& v) {
        // Takes exactly two bytes of text, which are sent as they are: "OK" becomes 'O', 'K'.
        if (v.size() != 2) { fail(k, "give exactly two characters, e.g. OK"); }
        o.config.keepAliveAnswer = {static_cast<std::uint8_t>(v[0]), static_cast<std::uint8_t>(v[1])}; }},
    // Sensor state
    Setting{"code", true, [](Options& o, const std::string& k, const std::string& v) {
        const int g = o.config.state.generation;
        // Checked against the state that parseOptions built for the resolved --generation, so
        // "--code U --generation 3" works in either order. Generation 4 rejects every letter,
        // because it uses --m1 and --m2 instead.
        if (v.size() != 1 || (g == 2 && !isGen2Code(v[0])) || (g == 3 && !isGen3Code(v[0])) || g == 4) {
            fail(k, "'" + v + "' is not a type code letter of generation " + std::to_string(g));
        }
        o.config.state.code = v[0]; }},
    Setting{"m1", true, [](Options& o, const std::string& k, const std::string& v) {
        // Only type and variant are copied, so the channel from --ch1 and the option byte from
        // --option survive whichever order these options come in.
        const Measure m = toTypeCode(k, v);
        o.config.state.m[0].type = m.type; o.config.state.m[0].variant = m.variant; }},
    Setting{"m2", true, [](Options& o, const std::string& k, const std::string& v) {
        const Measure m = toTypeCode(k, v);
        o.config.state.m[1].type = m.type; o.config.state.m[1].variant = m.variant; }},
    Setting{"ch1", true, [](Options& o, const std::string& k, const std::string& v) {
        // The channel must be a decimal number from 0 to 255.
        o.config.state.m[0].channel = static_cast<int>(toInteger(k, v, 10, 0, 255)); }},
    Setting{"ch2", true, [](Options& o, const std::string& k, const std::string& v) {
        o.config.state.m[1].channel = static_cast<int>(toInteger(k, v, 10, 0, 255)); }},
    Setting{"option", true, [](Options& o, const std::string& k, const std::string& v) {
        // Sets the option byte of both measurements. A later --option1 or --option2 can then
        // change one of them.
        o.config.state.m[0].option = o.config.state.m[1].option = toByte(k, v); }},
    Setting{"option1", true, [](Options& o, const std::string& k, const std::string& v) { o.config.state.m[0].option = toByte(k, v); }},
    Setting{"option2", true, [](Options& o, const std::string& k, const std::string& v) { o.config.state.m[1].option = toByte(k, v); }},
    Setting{"serial", true, [](Options& o, const std::string& k, const std::string& v) {
        // Limited to five decimal digits, 0 to 99999.
        o.config.state.serialNumber = static_cast<int>(toInteger(k, v, 10, 0, 99999)); }},
    Setting{"sw", true, [](Options& o, const std::string& k, const std::string& v) { o.config.state.swVersion = toFieldText(k, v); }},
    Setting{"battery-type", true, [](Options& o, const std::string& k, const std::string& v) {
        // Takes one printable character other than ',', '*' and '$'. toFieldText throws for those
        // characters.
        if (v.size() != 1 || toFieldText(k, v).empty()) { fail(k, "give one letter"); }
        o.config.state.batteryType = v[0]; }},
    Setting{"battery-capacity", true, [](Options& o, const std::string& k, const std::string& v) { o.config.state.batteryCapacity = toDouble(k, v); }},
    Setting{"battery-voltage", true, [](Options& o, const std::string& k, const std::string& v) { o.config.state.batteryVoltage = toDouble(k, v); }},
    Setting{"battery-temperature", true, [](Options& o, const std::string& k, const std::string& v) { o.config.state.batteryTemperature = toDouble(k, v); }},
    Setting{"electronics-temperature", true, [](Options& o, const std::string& k, const std::string& v) { o.config.state.electronicsTemperature = toDouble(k, v); }},
    Setting{"fpga-function", true, [](Options& o, const std::string& k, const std::string& v) {
        // The FPGA values must be a single decimal digit, 0 to 9.
        o.config.state.fpgaFunction = static_cast<int>(toInteger(k, v, 10, 0, 9)); }},
    Setting{"fpga-version", true, [](Options& o, const std::string& k, const std::string& v) {
        o.config.state.fpgaVersion = static_cast<int>(toInteger(k, v, 10, 0, 9)); }},
    Setting{"reserve1", true, [](Options& o, const std::string& k, const std::string& v) { o.config.state.reserve1 = toFieldText(k, v); }},
    Setting{"reserve2", true, [](Options& o, const std::string& k, const std::string& v) { o.config.state.reserve2 = toFieldText(k, v); }},
    Setting{"spare", true, [](Options& o, const std::string& k, const std::string& v) { o.config.state.spare = toFieldText(k, v); }},
    Setting{"functions", true, [](Options& o, const std::string& k, const std::string& v) { o.config.state.functions = toFunctionList(k, v); }},
    // Misbehaviour
    Setting{"silent", false, [](Options& o, const std::string& k, const std::string& v) { o.config.misbehaviour.silent = toFlag(k, v); }},
    Setting{"no-echo", false, [](Options& o, const std::string& k, const std::string& v) { o.config.misbehaviour.noEcho = toFlag(k, v); }},
    Setting{"bad-checksum", false, [](Options& o, const std::string& k, const std::string& v) { o.config.misbehaviour.badChecksum = toFlag(k, v); }},
    Setting{"noise", true, [](Options& o, const std::string& k, const std::string& v) {
        // Up to 400 noise bytes before the '$'.
        o.config.misbehaviour.noiseBytes = static_cast<int>(toInteger(k, v, 10, 0, 400)); }},
    Setting{"zero-byte", false, [](Options& o, const std::string& k, const std::string& v) { o.config.misbehaviour.zeroByte = toFlag(k, v); }},
    Setting{"high-bit-byte", false, [](Options& o, const std::string& k, const std::string& v) { o.config.misbehaviour.highBitByte = toFlag(k, v); }},
    Setting{"keep-alive-zero", false, [](Options& o, const std::string& k, const std::string& v) { o.config.misbehaviour.keepAliveZero = toFlag(k, v); }},
    Setting{"no-line-feed", false, [](Options& o, const std::string& k, const std::string& v) { o.config.misbehaviour.noLineFeed = toFlag(k, v); }},
    Setting{"wrong-comma-count", false, [](Options& o, const std::string& k, const std::string& v) { o.config.misbehaviour.wrongCommaCount = toFlag(k, v); }},
    Setting{"oversized-functions", true, [](Options& o, const std::string& k, const std::string& v) {
        // The oversized function list is limited to 60 entries. 0 leaves the list as it is.
        o.config.misbehaviour.oversizedFunctions = static_cast<int>(toInteger(k, v, 10, 0, 60)); }},
    Setting{"hang-up", false, [](Options& o, const std::string& k, const std::string& v) { o.config.misbehaviour.hangUp = toFlag(k, v); }},
    Setting{"ignore-field", true, [](Options& o, const std::string& k, const std::string& v) { o.config.misbehaviour.ignoreField = toProgramField(k, v); }},
    Setting{"trickle", true, [](Options& o, const std::string& k, const std::string& v) { o.config.misbehaviour.trickle = toMilliseconds(k, v); }},
    Setting{"keep-alive-delay", true, [](Options& o, const std::string& k, const std::string& v) { o.config.misbehaviour.keepAliveDelay = toMilliseconds(k, v); }},
    Setting{"stray-byte-after", true, [](Options& o, const std::string& k, const std::string& v) {
        // 0 means no stray byte. Otherwise this is the sentence answer after which the byte is
        // sent.
        o.config.misbehaviour.strayByteAfter = static_cast<int>(toInteger(k, v, 10, 0, 1000000)); }},
    Setting{"misbehave-on", true, [](Options& o, const std::string& k, const std::string& v) { o.config.misbehaviour.applyTo = toAnswerKinds(k, v); }},
};
// clang-format on

const Setting& findSetting(const std::string& key) {
    // Looks the key up by its Setting::key projection. An unknown key throws with a pointer to
    // --help instead of being ignored.
    const auto it = std::ranges::find(kSettings, key, &Setting::key);
    if (it == kSettings.end()) {
        throw std::invalid_argument("unknown setting --" + key + " (see --help)");
    }
    return *it;
}

// Reads the whole file as one string. A file that cannot be opened is reported under --config.
std::string readTextFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        throw std::invalid_argument("--config: cannot read " + path);
    }
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Strips spaces, tabs and carriage returns from both ends, so "  serial = 42\r" from a file with
// CRLF line endings gives "serial = 42". A line of blanks gives an empty string.
std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// The command line as (key, value) pairs, with the settings of --config files in place.
Pairs collectPairs(const std::vector<std::string>& args) {
    // Each argument must be "--key" or "--key=value". A bare "--" or a word without dashes is
    // rejected. A value-taking key without "=" takes the next argument, as in "--serial 42". A
    // flag never takes the next argument, so "--verbose yes" fails on "yes".
    Pairs pairs;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!arg.starts_with("--") || arg.size() == 2) {
            throw std::invalid_argument("unexpected argument '" + arg + "' (see --help)");
        }
        std::string key = arg.substr(2);
        std::string value;
        const auto equals = key.find('=');
        const bool inlineValue = equals != std::string::npos;
        if (inlineValue) {
            value = key.substr(equals + 1);
            key.resize(equals);
        }
        // findSetting is called here for every key except "config", so an unknown key fails before
        // any value is read.
        const bool takesValue = key == "config" || findSetting(key).takesValue;
        if (takesValue && !inlineValue) {
            if (i + 1 >= args.size()) {
                fail(key, "a value is missing");
            }
            value = args[++i];
        }
        // The file's pairs are inserted where --config stands, so options after it override the
        // file and options before it are overridden. File keys are checked now. A "config" line
        // inside a file is rejected, because "config" has no entry in kSettings.
        if (key == "config") {
            for (auto& [fileKey, fileValue] : parseConfigText(readTextFile(value))) {
                findSetting(fileKey);
                pairs.emplace_back(std::move(fileKey), std::move(fileValue));
            }
        } else {
            pairs.emplace_back(std::move(key), std::move(value));
        }
    }
    return pairs;
}

} // namespace

// Reads key=value lines, trimming each line and both halves. Blank lines, and lines whose first
// non-blank character is '#', are skipped. The split is at the first '=', so "sw=1.0=b" gives the
// value "1.0=b". A line without '=' gives an empty value, which a flag reads as yes. Keys are not
// checked here.
Pairs parseConfigText(const std::string& text) {
    Pairs pairs;
    std::stringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
        const std::string line = trim(raw);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string::npos) {
            pairs.emplace_back(line, "");
        } else {
            pairs.emplace_back(trim(line.substr(0, equals)), trim(line.substr(equals + 1)));
        }
    }
    return pairs;
}

// Works in two passes. The first finds the last --generation (2 to 4, default 4) so that
// defaultState can supply that generation's defaults. The second applies every pair on top of
// those defaults. This lets settings such as --code check against the right generation regardless
// of where --generation appears.
Options parseOptions(const std::vector<std::string>& args) {
    const Pairs pairs = collectPairs(args);
    int generation = 4;
    for (const auto& [key, value] : pairs) {
        if (key == "generation") {
            generation = static_cast<int>(toInteger(key, value, 10, 2, 4));
        }
    }
    Options options;
    options.config.state = defaultState(generation);
    for (const auto& [key, value] : pairs) {
        // Pairs are applied in command-line order, so a repeated key keeps its last value. The
        // "generation" entry does nothing here, because it was resolved in the first pass.
        findSetting(key).apply(options, key, value);
    }
    return options;
}

// The help text printed for --help. Every option listed here has an entry in kSettings.
std::string usageText() {
    return R"(Usage: qb-sensor-sim [OPTION]...
A simulated QB sensor on a pseudo-terminal. Prints the terminal's path and runs until
interrupted. Every OPTION may also stand as a key=value line in a --config file.

  --config FILE              read settings from FILE (key=value lines, '#' comments)
  --link PATH                make PATH a symbolic link to the terminal (e.g. the data
                             folder's ports/COM1); removed on exit
  --verbose                  trace the traffic on standard error
  --line N                   after each programming, unplug the sensor and plug in a
                             fresh one like the first, N times (a production line)
  --help                     show this text

Wire and sleep:
  --wire-timing              pace every byte sent at 4800 bit/s 8N1 (2.083 ms a byte)
  --answer-delay MS          with --wire-timing: pause before an answer (default 5)
  --quiet-period SECONDS     fall asleep after this long without a byte (default 10)
  --wake-burst N             consecutive 0x0F bytes that wake the sensor (default 100)
  --awake                    start awake
  --keep-alive-answer XY     the two bytes answering '#' (default OK)

Sensor (defaults depend on the generation):
  --generation 2|3|4         sentence generation (default 4)
  --code C                   generations 2 and 3: the type code letter
                             (default 2: C, catch; 3: U, twin spread)
  --m1 TV, --m2 TV           generation 4: type codes (default S1 and D1)
  --ch1 N, --ch2 N           channels (--ch2: generation 4, or 3 with a two-channel code)
  --option HEX               option byte of both measurements
  --option1 HEX, --option2 HEX   generation 4: option byte of one measurement
  --serial N                 serial number (0 to 99999)
  --sw TEXT                  software version
  --battery-type C, --battery-capacity MAH, --battery-voltage V,
  --battery-temperature C, --electronics-temperature C
  --fpga-function N, --fpga-version N   generation 4
  --reserve1 TEXT, --reserve2 TEXT, --spare TEXT   reserve and last fields
  --functions LIST           generation 4 function list, e.g. S1,S2,D1,D2,D3,T1,R1

Misbehaviour (limited to the answers named by --misbehave-on):
  --misbehave-on LIST        keepalive,status,program,functions or all (default all)
  --silent                   never answer
  --no-echo                  do not echo received bytes
  --bad-checksum             answers carry a wrong checksum
  --noise N                  N garbage bytes before the '$'
  --zero-byte                a 0x00 byte in the middle of the answer
  --high-bit-byte            a 0xB0 byte in the middle of the answer
  --keep-alive-zero          the keep-alive answer starts with 0x00
  --no-line-feed             answers end with "\r" only
  --wrong-comma-count        answers carry one field too many
  --oversized-functions N    the function list has N entries
  --hang-up                  close the terminal after half an answer
  --ignore-field F           programming leaves F unchanged:
                             type, channel1, channel2, option or serial
  --trickle MS               pause before every answer byte
  --keep-alive-delay MS      pause before the keep-alive answer
  --stray-byte-after N       one stray byte right after the N-th sentence answer
)";
}

} // namespace qbsim
