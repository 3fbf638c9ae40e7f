// Message boxes asked for below the user interface, and the popup seam through
// which tests answer every popup (the user interface's own as well).
//
// A lower layer calls reportPopup(); the user interface installs the handler
// that shows the box (setPopupHandler), as an application installs a log
// handler for a library. With a responder installed (tests), every popup is
// recorded and answered at once instead.
#pragma once

#include "reporting/notices.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct RecordedPopup {
    std::string title;
    std::string text;
};
using PopupResponder = std::function<int(const RecordedPopup& popup)>;
void SetPopupResponder(PopupResponder responder); // empty function: real dialogs again
std::vector<RecordedPopup> RecordedPopups();
void ClearRecordedPopups();
// With a responder installed: records the popup, sets its answer, true.
bool answerByPopupSeam(const RecordedPopup& popup, int& answer);

using PopupHandler = std::function<void(std::string_view title, std::string_view text)>;
void setPopupHandler(PopupHandler handler);
// Shows a message box with an OK button: through the seam, else through the
// installed handler, else on the standard error stream.
void reportPopup(std::string_view title, std::string_view text);
// Shows each notice as reportPopup does, in order.
void showNotices(const Notices& notices);
// Runs `call` with a list of notices and shows what it noted before its
// result is looked at: showingNotices([&](Notices& n) { return initDefaults(n); }).
template <class Call> int showingNotices(Call call) {
    Notices notices;
    const int result = call(notices);
    showNotices(notices);
    return result;
}
