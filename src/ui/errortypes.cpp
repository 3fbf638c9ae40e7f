#include "ui/errortypes.h"

#include "i18n/strings.h"
#include "link/rs232.h"
#include "model/fixedtext.h"
#include "ui/platform/userint.h"

#include <cstdio>
#include <mutex>

namespace {

struct ErrorRecord {
    int group = 0;
    int type = 0;
    int userType = 0;
    int status = 0;
    int state = 0;
    FixedText<256> function{};
    FixedText<512> description{};
    FixedText<512> action{};
};

// The keep-alive thread reports through the same record, so every access
// takes the lock; the record itself holds whichever failure came last.
std::mutex recordMutex;
ErrorRecord errorType;

std::string text(int id) {
    std::string s;
    getStringItemText(id, s);
    return s;
}

std::string userDescription(int userType) {
    switch (userType) {
    case 6:
        return text(STR_ERROR_READING_SENSOR);
    case 7:
        return text(STR_ERROR_OPEN_PORT);
    case 8:
        return text(STR_ERROR_INVALID_PORT);
    default:
        return text(STR_ERROR_NOT_DEFINED);
    }
}

std::string userAction(int userType) {
    switch (userType) {
    case 6:
        return text(STR_CHECK_CABLE) + "\n\r" + text(STR_CHECK_BATTERY) + "\n\r" +
               text(STR_CHECK_WATER_SWITCH);
    case 7:
        return text(STR_CHECK_PORT_IN_USE);
    case 8:
        return text(STR_CHECK_PORT_AVAILABLE);
    default:
        return {};
    }
}

std::string format(const char* fmt, auto... args) {
    const int n = std::snprintf(nullptr, 0, fmt, args...);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    std::snprintf(out.data(), out.size() + 1, fmt, args...);
    return out;
}

// Builds the title and text of the report; may rewrite description and
// action by the user type, as the report shows them.
void buildReport(ErrorRecord& e, std::string& title, std::string& body) {
    if (e.userType != 0) {
        if (e.group == ERROR_GROUP_HELP && e.type == 1) {
            title = text(STR_WARNING);
            body = format("%s\n\r\n\r%s:\n\r%s\n\r", text(STR_NO_HELP_FILE).c_str(),
                          text(STR_FILE_NAME).c_str(), e.action.data());
            return;
        }
        const bool communication =
            e.group == ERROR_GROUP_SERIAL || e.group == ERROR_GROUP_TYPE_CODES;
        title = text(communication ? STR_COMMUNICATION_ERROR : STR_ERROR);
        setText(e.description, userDescription(e.userType));
        setText(e.action, userAction(e.userType));
        body = format("%s:\n\r%s\n\r\n\r%s:\n\r%s\n\r", text(STR_DESCRIPTION).c_str(),
                      e.description.data(), text(STR_ACTION).c_str(), e.action.data());
        return;
    }
    title = "Error";
    if (e.group == ERROR_GROUP_SERIAL && e.type == 1) {
        body = format("%s:\n\r%s\n\r\n\r%s\n\r\n\rGroup: %d\n\rType: %d\n\rStatus: %d\n\rState: "
                      "%d\n\r",
                      e.function.data(), e.description.data(),
                      GetRS232ErrorString(e.status).c_str(), e.group, e.type, e.status, e.state);
    } else if (e.action[0] != '\0') {
        body = format("%s:\n\r%s\n\r\n\rStatus: %d\n\r\n\r%s\n\r", e.function.data(),
                      e.description.data(), e.status, e.action.data());
    } else {
        body = format("%s:\n\r%s\n\r\n\rStatus: %d\n\r", e.function.data(), e.description.data(),
                      e.status);
    }
}

} // namespace

void errorSetType(int group, int type, int status, int state) {
    const std::lock_guard lock(recordMutex);
    errorType.group = group;
    errorType.type = type;
    errorType.status = status;
    errorType.state = state;
    // A new failure: the user type of the last one does not describe it.
    errorType.userType = 0;
}

void errorSetFunction(std::string_view t) {
    const std::lock_guard lock(recordMutex);
    setText(errorType.function, t);
}

void errorSetDescription(std::string_view t) {
    const std::lock_guard lock(recordMutex);
    setText(errorType.description, t);
}

void errorSetAction(std::string_view t) {
    const std::lock_guard lock(recordMutex);
    setText(errorType.action, t);
}

void errorSetUserType(int userType) {
    const std::lock_guard lock(recordMutex);
    errorType.userType = userType;
}

void errorGetType(int& group, int& type, int& status) {
    const std::lock_guard lock(recordMutex);
    group = errorType.group;
    type = errorType.type;
    status = errorType.status;
}

int errorGetStatus() {
    const std::lock_guard lock(recordMutex);
    return errorType.status;
}

std::string errorGetFunction() {
    const std::lock_guard lock(recordMutex);
    return std::string(textOf(errorType.function));
}

std::string errorGetDescription() {
    const std::lock_guard lock(recordMutex);
    return std::string(textOf(errorType.description));
}

std::string errorGetAction() {
    const std::lock_guard lock(recordMutex);
    return std::string(textOf(errorType.action));
}

void errorGetUserType(int& userType) {
    const std::lock_guard lock(recordMutex);
    userType = errorType.userType;
}

void errorReset() {
    const std::lock_guard lock(recordMutex);
    errorType = ErrorRecord{};
}

int errorShow() {
    ErrorRecord e;
    {
        const std::lock_guard lock(recordMutex);
        e = errorType;
    }
    // The report is built from a copy: its string lookups may themselves
    // write the record if a text were missing.
    std::string title;
    std::string body;
    buildReport(e, title, body);
    if (e.userType != 0) {
        // The record keeps the texts shown and its user type, so that the
        // same failure shown again gives the same box; the next failure
        // clears the user type when it is recorded.
        const std::lock_guard lock(recordMutex);
        errorType.description = e.description;
        errorType.action = e.action;
    }
    MessagePopup(title, body);
    return e.state == 1 ? e.status : 0;
}
