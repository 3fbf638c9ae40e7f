#include "reporting/errorrecord.h"

#include "reporting/fixedtext.h"

#include <mutex>

namespace {

// The keep-alive thread reports through the same record, so every access
// takes the lock; the record itself holds whichever failure came last.
std::mutex recordMutex;
ErrorRecord errorType;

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

int errorReport(int result, const ErrorFill& failure) {
    errorFill(failure);
    return result;
}

void errorFill(const ErrorFill& failure) {
    const std::lock_guard lock(recordMutex);
    errorType.group = failure.group;
    errorType.type = failure.type;
    errorType.status = failure.status;
    errorType.state = failure.state;
    errorType.userType = 0;
    setText(errorType.function, failure.function);
    setText(errorType.description, failure.description);
    if (failure.action) {
        setText(errorType.action, *failure.action);
    }
}

ErrorSnapshot errorSnapshot() {
    const std::lock_guard lock(recordMutex);
    return {errorType.group,
            errorType.type,
            errorType.status,
            std::string(textOf(errorType.function)),
            std::string(textOf(errorType.description)),
            std::string(textOf(errorType.action)),
            errorType.state,
            errorType.userType};
}

void errorRestore(const ErrorSnapshot& s) {
    const std::lock_guard lock(recordMutex);
    errorType.group = s.group;
    errorType.type = s.type;
    errorType.status = s.status;
    errorType.state = s.state;
    errorType.userType = s.userType;
    setText(errorType.function, s.function);
    setText(errorType.description, s.description);
    setText(errorType.action, s.action);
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

void errorKeepShownTexts(std::string_view description, std::string_view action) {
    const std::lock_guard lock(recordMutex);
    setText(errorType.description, description);
    setText(errorType.action, action);
}

void errorReset() {
    const std::lock_guard lock(recordMutex);
    errorType = ErrorRecord{};
}
