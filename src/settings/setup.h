// The setup file rv52_cfg.ini: language, serial port and profile, three lines
// in the program's data folder.
#pragma once

#include "reporting/notices.h"

#include <cstdint>
#include <filesystem>
#include <string_view>

struct SetupRecord {
    std::int32_t comPort = 1;
    std::int32_t language = 0; // 0 English, 1 Norwegian, 2 Spanish
    std::int32_t profile = 0;  // 0 User, 1 Distributor, 2 Factory
};

inline constexpr std::string_view kSetupFileName = "rv52_cfg.ini";

// The folder that holds the setup and defaults files.
std::filesystem::path setupDataFolder();

// Reads the file into `out`; a missing file is written with the defaults and
// a notice says it was created.
int setupReadFile(std::string_view fileName, SetupRecord& out, Notices& notices);
int setupWriteFile(std::string_view fileName);
void setupSetPort(int port);
void setupGetPort(int& port);
int setupGetPort();
void setupSetLanguage(int language);
void setupGetLanguage(int& language);
void setupSetProfile(int profile);
void setupGetProfile(int& profile);
