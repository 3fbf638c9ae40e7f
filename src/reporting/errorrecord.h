// The error record: the last failure, filled by the function that failed and
// shown by the command at the top (errorShow, in the user interface).
//
// There is one record for the program. A piece of work that keeps its own
// (a sensor session, which may run beside others on other threads) opens an
// ErrorScope: while it lives, what the functions called on that thread record
// goes to the work's own record, and the program's record is left alone.
#pragma once

#include "reporting/fixedtext.h"

#include <optional>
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

// Texts are cut to these many bytes (at a character boundary).
inline constexpr std::size_t kErrorFunctionBytes = 255;
inline constexpr std::size_t kErrorTextBytes = 511;

// The record itself, texts held in fixed capacities as the record keeps them.
struct ErrorRecord {
    int group = 0;
    int type = 0;
    int userType = 0;
    int status = 0;
    int state = 0;
    FixedText<kErrorFunctionBytes + 1> function{};
    FixedText<kErrorTextBytes + 1> description{};
    FixedText<kErrorTextBytes + 1> action{};
};

class ErrorScope {
public:
    explicit ErrorScope(ErrorRecord& own);
    ~ErrorScope();
    ErrorScope(const ErrorScope&) = delete;
    ErrorScope& operator=(const ErrorScope&) = delete;

private:
    ErrorRecord* previous_;
};

void errorSetType(int group, int type, int status, int state);
void errorSetFunction(std::string_view text);
void errorSetDescription(std::string_view text);
void errorSetAction(std::string_view text);
void errorSetUserType(int userType);

// One failure as a whole. An action left out keeps the one in the record.
struct ErrorFill {
    int group = 0;
    int type = 0;
    int status = 0;
    int state = 0;
    std::string_view function;
    std::string_view description;
    std::optional<std::string_view> action;
};
// Fills the record with one failure: {group, type, status, state, function,
// description, action}.
void errorFill(const ErrorFill& failure);
// The same, returning `result`, so that a failing function ends with
// `return errorReport(2, {...});`.
int errorReport(int result, const ErrorFill& failure);

// The whole record at one moment.
struct ErrorSnapshot {
    int group = 0;
    int type = 0;
    int status = 0;
    std::string function;
    std::string description;
    std::string action;
    int state = 0;
    int userType = 0;
};
ErrorSnapshot errorSnapshot();
ErrorSnapshot snapshotOf(const ErrorRecord& record);
ErrorRecord recordOf(const ErrorSnapshot& snapshot);
// Puts a snapshot back as the whole record.
void errorRestore(const ErrorSnapshot& snapshot);

void errorGetType(int& group, int& type, int& status);
int errorGetStatus();
std::string errorGetFunction();
std::string errorGetDescription();
std::string errorGetAction();
void errorGetUserType(int& userType);

// Puts the texts a report showed for a user type in place of the record's
// own; the user type stays until the next failure is recorded.
void errorKeepShownTexts(std::string_view description, std::string_view action);

// Clears the whole record (tests, and nothing else: the program never resets it).
void errorReset();
