#include "cli/arguments.h"

#include <array>

namespace {

struct OptionSpelling {
    std::string_view name;
    Option option;
    bool takesValue;
};

constexpr std::array<OptionSpelling, 13> kSpellings{{
    {"--help", Option::Help, false},
    {"-h", Option::Help, false},
    {"--port", Option::Port, true},
    {"--json", Option::Json, false},
    {"--set", Option::Set, true},
    {"--profile", Option::Profile, true},
    {"--serial", Option::Serial, true},
    {"--serial-from", Option::SerialFrom, true},
    {"--apply", Option::Apply, true},
    {"--log", Option::Log, true},
    {"--count", Option::Count, true},
    {"--retype", Option::Retype, false},
    {"--port-wait", Option::PortWait, true},
}};

const OptionSpelling* spellingOf(std::string_view text) {
    for (const OptionSpelling& s : kSpellings) {
        if (s.name == text) {
            return &s;
        }
    }
    return nullptr;
}

Failure wholeNumber(std::string_view option, const std::string& text, int& value) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return {EXIT_USAGE, std::string(option) + " " + text + ": expected a whole number"};
    }
    value = std::stoi(text);
    return {};
}

Failure serialNumber(std::string_view option, const std::string& text, std::optional<int>& out) {
    int value = 0;
    if (Failure f = wholeNumber(option, text, value)) {
        return f;
    }
    if (value > kHighestSerialNumber) {
        return {EXIT_USAGE, std::string(option) + " " + text +
                                ": serial numbers run from 0 to 99999 (five digits)"};
    }
    out = value;
    return {};
}

Failure profileNumber(const std::string& text, int& profile) {
    constexpr std::array<std::string_view, 3> names{"user", "distributor", "factory"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (text == names[i]) {
            profile = static_cast<int>(i);
            return {};
        }
    }
    return {EXIT_USAGE, "--profile " + text + ": expected user, distributor or factory"};
}

Failure takeValue(Option option, const std::string& value, Arguments& out) {
    const std::string_view name = optionName(option);
    switch (option) {
    case Option::Port:
        out.port = value;
        return {};
    case Option::Set: {
        Setting s;
        Failure f = parseSetting(value, s);
        out.settings.push_back(s);
        return f;
    }
    case Option::Profile:
        return profileNumber(value, out.profile);
    case Option::Serial:
        return serialNumber(name, value, out.serial);
    case Option::SerialFrom:
        return serialNumber(name, value, out.serialFrom);
    case Option::Apply:
        out.applyFile = value;
        return {};
    case Option::Log:
        out.logFile = value;
        return {};
    case Option::Count:
        return wholeNumber(name, value, out.count);
    case Option::PortWait:
        return wholeNumber(name, value, out.portWait);
    default:
        return {};
    }
}

void takeFlag(Option option, Arguments& out) {
    if (option == Option::Help) {
        out.help = true;
    } else if (option == Option::Json) {
        out.json = true;
    } else if (option == Option::Retype) {
        out.retype = true;
    }
}

} // namespace

std::string_view optionName(Option option) {
    for (const OptionSpelling& s : kSpellings) {
        if (s.option == option && s.name.size() > 2) {
            return s.name;
        }
    }
    return {};
}

Failure parseArguments(const std::vector<std::string>& args, Arguments& out) {
    out = {};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const OptionSpelling* spelling = spellingOf(a);
        if (spelling == nullptr) {
            if (a.size() > 1 && a[0] == '-') {
                return {EXIT_USAGE, a + ": unknown option"};
            }
            if (out.command.empty()) {
                out.command = a;
            } else {
                out.files.push_back(a);
            }
            continue;
        }
        out.given |= optionsOf(spelling->option);
        if (!spelling->takesValue) {
            takeFlag(spelling->option, out);
            continue;
        }
        if (i + 1 >= args.size()) {
            return {EXIT_USAGE, a + ": a value must follow"};
        }
        if (Failure f = takeValue(spelling->option, args[++i], out)) {
            return f;
        }
    }
    return {};
}
