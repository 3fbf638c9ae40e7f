/*
 * Holds the error record: one for the program, plus an optional per-thread record that an
 * ErrorScope points at. Every setter and getter finds its target through current() and holds the
 * one mutex shared by all records. Setting a type or filling a whole failure resets the user type,
 * while errorKeepShownTexts changes the texts without touching it. Texts are cut to their fixed
 * capacities by setText.
 */
#include "reporting/errorrecord.h"

#include "reporting/fixedtext.h"

#include <mutex>

namespace {

// The keep-alive thread reports through the same record, so every access
// takes the lock; the record itself holds whichever failure came last.
std::mutex recordMutex;
ErrorRecord programRecord;
// The record of the ErrorScope open on this thread, if any.
thread_local ErrorRecord* scopeRecord = nullptr;

// The target is resolved afresh on each call, so a scope opened or closed between two calls sends
// them to different records.
ErrorRecord& current() {
    return scopeRecord != nullptr ? *scopeRecord : programRecord;
}

} // namespace

// Scopes nest: each one remembers the record it replaced and puts it back on destruction. They
// must therefore end in reverse order, on the thread that opened them.
ErrorScope::ErrorScope(ErrorRecord& own) : previous_(scopeRecord) {
    scopeRecord = &own;
}

ErrorScope::~ErrorScope() {
    scopeRecord = previous_;
}

void errorSetType(int group, int type, int status, int state) {
    const std::lock_guard lock(recordMutex);
    ErrorRecord& r = current();
    r.group = group;
    r.type = type;
    r.status = status;
    r.state = state;
    // A new failure: the user type of the last one does not describe it.
    r.userType = 0;
}

void errorSetFunction(std::string_view t) {
    const std::lock_guard lock(recordMutex);
    setText(current().function, t);
}

void errorSetDescription(std::string_view t) {
    const std::lock_guard lock(recordMutex);
    setText(current().description, t);
}

void errorSetAction(std::string_view t) {
    const std::lock_guard lock(recordMutex);
    setText(current().action, t);
}

void errorSetUserType(int userType) {
    const std::lock_guard lock(recordMutex);
    current().userType = userType;
}

int errorReport(int result, const ErrorFill& failure) {
    errorFill(failure);
    return result;
}

void errorFill(const ErrorFill& failure) {
    const std::lock_guard lock(recordMutex);
    ErrorRecord& r = current();
    r.group = failure.group;
    r.type = failure.type;
    r.status = failure.status;
    r.state = failure.state;
    // Every field except the action is replaced: the user type becomes 0, and function and
    // description are set even when empty.
    r.userType = 0;
    setText(r.function, failure.function);
    setText(r.description, failure.description);
    // Without an action, the previous failure's action stays.
    if (failure.action) {
        setText(r.action, *failure.action);
    }
}

ErrorSnapshot snapshotOf(const ErrorRecord& r) {
    return {r.group,
            r.type,
            r.status,
            std::string(textOf(r.function)),
            std::string(textOf(r.description)),
            std::string(textOf(r.action)),
            r.state,
            r.userType};
}

ErrorSnapshot errorSnapshot() {
    const std::lock_guard lock(recordMutex);
    return snapshotOf(current());
}

ErrorRecord recordOf(const ErrorSnapshot& snapshot) {
    ErrorRecord r;
    r.group = snapshot.group;
    r.type = snapshot.type;
    r.status = snapshot.status;
    r.state = snapshot.state;
    r.userType = snapshot.userType;
    setText(r.function, snapshot.function);
    setText(r.description, snapshot.description);
    setText(r.action, snapshot.action);
    return r;
}

void errorRestore(const ErrorSnapshot& snapshot) {
    // The record is built before the lock is taken, keeping the text copying outside it. The
    // assignment then replaces every field, user type included.
    const ErrorRecord restored = recordOf(snapshot);
    const std::lock_guard lock(recordMutex);
    current() = restored;
}

void errorGetType(int& group, int& type, int& status) {
    const std::lock_guard lock(recordMutex);
    ErrorRecord& r = current();
    group = r.group;
    type = r.type;
    status = r.status;
}

int errorGetStatus() {
    const std::lock_guard lock(recordMutex);
    return current().status;
}

std::string errorGetFunction() {
    const std::lock_guard lock(recordMutex);
    return std::string(textOf(current().function));
}

std::string errorGetDescription() {
    const std::lock_guard lock(recordMutex);
    return std::string(textOf(current().description));
}

std::string errorGetAction() {
    const std::lock_guard lock(recordMutex);
    return std::string(textOf(current().action));
}

void errorGetUserType(int& userType) {
    const std::lock_guard lock(recordMutex);
    userType = current().userType;
}

// Only description and action change; group, type and user type stay.
void errorKeepShownTexts(std::string_view description, std::string_view action) {
    const std::lock_guard lock(recordMutex);
    ErrorRecord& r = current();
    setText(r.description, description);
    setText(r.action, action);
}

void errorReset() {
    const std::lock_guard lock(recordMutex);
    current() = ErrorRecord{};
}
