#include "settings/setup.h"

#include "i18n/strings.h"
#include "reporting/errorrecord.h"
#include "settings/atomicfile.h"
#include "settings/datafolder.h"

#include <cerrno>
#include <cstdio>
#include <limits>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

SetupRecord setup;

constexpr std::size_t kLineBufferSize = 80; // a line keeps at most 79 characters

// Reads like fgets with an 80-byte buffer: up to and including the next line
// feed, but at most 79 bytes (the rest of a longer line is the next read).
// NUL bytes are kept. False when nothing could be read.
bool readLine(std::FILE* file, std::string& line) {
    line.clear();
    while (line.size() < kLineBufferSize - 1) {
        const int c = std::getc(file);
        if (c == EOF) {
            return !line.empty() && std::ferror(file) == 0;
        }
        line += static_cast<char>(c);
        if (c == '\n') {
            break;
        }
    }
    return true;
}

int languageFromLine(std::string_view line) {
    if (line == "NOR\n") {
        return 1;
    }
    if (line == "ESP\n") {
        return 2;
    }
    return 0;
}

int profileFromLine(std::string_view line) {
    if (line == "DISTRIBUTOR\n") {
        return 1;
    }
    if (line == "FACTORY\n") {
        return 2;
    }
    return 0;
}

// "COM<n>": the three letters are not checked. Without a fourth character the
// port is 1; otherwise the leading digits from the fourth character on, 0 when
// there are none or when the number does not fit.
int portFromLine(std::string_view line) {
    if (!line.empty() && line.back() == '\n') {
        line.remove_suffix(1);
    }
    if (line.size() < 4) {
        return 1;
    }
    constexpr long long kMax = std::numeric_limits<std::int32_t>::max();
    long long port = 0;
    for (const char c : line.substr(3)) {
        if (c < '0' || c > '9') {
            break;
        }
        port = port * 10 + (c - '0');
        if (port > kMax) {
            return 0;
        }
    }
    return static_cast<int>(port);
}

std::string_view languageWord(int language) {
    switch (language) {
    case 1:
        return "NOR\n";
    case 2:
        return "ESP\n";
    default:
        return "UKB\n";
    }
}

std::string_view profileWord(int profile) {
    switch (profile) {
    case 1:
        return "DISTRIBUTOR\n";
    case 2:
        return "FACTORY\n";
    default:
        return "USER\n";
    }
}

std::string formatSetup(const SetupRecord& record) {
    std::string text(languageWord(record.language));
    text += "COM" + std::to_string(record.comPort) + "\n";
    text += profileWord(record.profile);
    return text;
}

std::string fileNamePart(std::string_view fileName) {
    return fs::path(std::string(fileName)).filename().string();
}

Notice createdWarning() {
    // The English words stand in if the string table cannot give the texts.
    std::string title = "WARNING";
    std::string text = "Created new DI Zavuverovera ini file";
    getStringItemText(STR_WARNING, title);
    getStringItemText(STR_CREATED_INI_FILE, text);
    return {title, text};
}

} // namespace

fs::path setupDataFolder() {
    return GetCommonAppDataFolder() / "Tervik" / "DI Zavuverovera";
}

int setupReadFile(std::string_view fileName, SetupRecord& out, Notices& notices) {
    const fs::path path = setupDataFolder() / fileNamePart(fileName);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        setup = SetupRecord{};
        out = setup;
        if (const int result = setupWriteFile(fileName); result != 0) {
            return result;
        }
        notices.push_back(createdWarning());
        return 0;
    }
    std::string language;
    std::string port;
    std::string profile;
    const bool complete =
        readLine(file, language) && readLine(file, port) && readLine(file, profile);
    std::fclose(file);
    if (!complete) {
        return 0;
    }
    setup.language = languageFromLine(language);
    setup.comPort = portFromLine(port);
    setup.profile = profileFromLine(profile);
    out = setup;
    return 0;
}

int setupWriteFile(std::string_view fileName) {
    const std::string text = formatSetup(setup);
    const fs::path folder = setupDataFolder();
    if (createFolders(folder) != 0 || !writeFileAtomically(folder / fileNamePart(fileName), text)) {
        return errorReport(1, {ERROR_GROUP_SETUP, 1, 1, 0, "setupWriteFile()",
                               "Can not write to DI Zavuverovera ini file", ""});
    }
    return 0;
}

void setupSetPort(int port) {
    setup.comPort = port;
}
void setupGetPort(int& port) {
    port = setup.comPort;
}
int setupGetPort() {
    return setup.comPort;
}
void setupSetLanguage(int language) {
    setup.language = language;
}
void setupGetLanguage(int& language) {
    language = setup.language;
}
void setupSetProfile(int profile) {
    setup.profile = profile;
}
void setupGetProfile(int& profile) {
    profile = setup.profile;
}
