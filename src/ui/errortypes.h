// The error record: the last failure, filled by the function that failed and
// shown by the command at the top with errorShow().
#pragma once

#include <string>
#include <string_view>

inline constexpr int ERROR_GROUP_SENSOR_TYPES = 256;
inline constexpr int ERROR_GROUP_STRINGS_DEFAULTS = 512;
inline constexpr int ERROR_GROUP_SERIAL = 768;
inline constexpr int ERROR_GROUP_TYPE_CODES = 848;
inline constexpr int ERROR_GROUP_STRING_ENTRIES = 1024;
inline constexpr int ERROR_GROUP_PANELS = 1280;
inline constexpr int ERROR_GROUP_SETUP = 1536;
inline constexpr int ERROR_GROUP_HELP = 1792;

void errorSetType(int group, int type, int status, int state);
void errorSetFunction(std::string_view text);
void errorSetDescription(std::string_view text);
void errorSetAction(std::string_view text);
void errorSetUserType(int userType);

void errorGetType(int& group, int& type, int& status);
int errorGetStatus();
std::string errorGetFunction();
std::string errorGetDescription();
std::string errorGetAction();
void errorGetUserType(int& userType);

// Clears the whole record (tests, and nothing else: the program never resets it).
void errorReset();

// Shows the record as a message box; 0, or the status when state is 1.
int errorShow();
