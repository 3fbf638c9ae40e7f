/*
 * Sends each popup to one of three places, checked in order. The first is a responder seam that
 * records the popup and answers it. The second is the handler a front end installs. The last is
 * the standard error stream. The seam state and the handler share one mutex, and each callback is
 * copied out and called after the mutex is released.
 */
#include "reporting/popups.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex seamMutex;
PopupResponder responder;
std::vector<RecordedPopup> recorded;
PopupHandler handler;

} // namespace

void SetPopupResponder(PopupResponder r) {
    const std::lock_guard lock(seamMutex);
    responder = std::move(r);
}

std::vector<RecordedPopup> RecordedPopups() {
    const std::lock_guard lock(seamMutex);
    return recorded;
}

void ClearRecordedPopups() {
    const std::lock_guard lock(seamMutex);
    recorded.clear();
}

bool answerByPopupSeam(const RecordedPopup& popup, int& answer) {
    PopupResponder r;
    {
        const std::lock_guard lock(seamMutex);
        if (!responder) {
            return false;
        }
        // Popups are recorded only while a responder is set. Its answer is then returned, and the
        // handler is skipped.
        recorded.push_back(popup);
        r = responder;
    }
    answer = r(popup);
    return true;
}

void setPopupHandler(PopupHandler h) {
    const std::lock_guard lock(seamMutex);
    handler = std::move(h);
}

void reportPopup(std::string_view title, std::string_view text) {
    int answer = 0;
    if (answerByPopupSeam({std::string(title), std::string(text)}, answer)) {
        return;
    }
    PopupHandler h;
    {
        const std::lock_guard lock(seamMutex);
        h = handler;
    }
    if (h) {
        h(title, text);
        return;
    }
    // %.*s prints exactly the view's length, since a string_view need not end in a NUL.
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(),
                 static_cast<int>(text.size()), text.data());
}

// Notices are shown one at a time in list order, each through the same routing as a single popup.
void showNotices(const Notices& notices) {
    for (const Notice& notice : notices) {
        reportPopup(notice.title, notice.text);
    }
}
