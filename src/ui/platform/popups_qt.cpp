// Modal popups, the popup seam for tests, modal panels, user events and
// waiting with the window kept painted.
#include "ui/platform/qtbridge.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

namespace uiplatform {

namespace {

std::mutex seamMutex;
std::string fileSelectAnswer;

std::mutex eventMutex;
std::deque<std::pair<int, int>> scriptedEvents;

struct UserEventWait {
    QEventLoop* loop = nullptr;
    int panel = 0;
    int control = 0;
    bool done = false;
};
UserEventWait* currentWait = nullptr;

std::vector<int> popupStack;

// How long a window just shown may take to be put on the screen.
constexpr auto kExposeWait = std::chrono::milliseconds(1000);

// A window is drawn only once the window system has put it on the screen,
// which under a window manager comes a moment after it is shown. Long work
// that follows at once on this thread (the wake-up's write) would leave a
// box just shown an empty frame meanwhile: wait for the screen, then draw it now.
void drawOnScreenNow(QWidget* window) {
    QWindow* handle = window->windowHandle();
    const auto until = std::chrono::steady_clock::now() + kExposeWait;
    while (handle != nullptr && !handle->isExposed() && std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    window->repaint();
}

bool popScriptedEvent(int& panel, int& control) {
    const std::lock_guard lock(eventMutex);
    if (scriptedEvents.empty()) {
        return false;
    }
    panel = scriptedEvents.front().first;
    control = scriptedEvents.front().second;
    scriptedEvents.pop_front();
    return true;
}

enum class FileDialogKind { Open, Save };

// A file dialog, or the seam's answer: 1 with `path` set, 0 when cancelled.
int chooseFile(FileDialogKind kind, const std::string& start, const std::string& shown,
               std::string_view typeList, std::string_view title, std::string& path) {
    RecordedPopup popup{std::string(title), shown};
    int answer = 0;
    if (answerByPopupSeam(popup, answer)) {
        const std::lock_guard lock(seamMutex);
        path = fileSelectAnswer;
        fileSelectAnswer.clear();
        return path.empty() ? 0 : 1;
    }
    // "*.txt;*.*" lists patterns; "Text files (*.txt);;All files (*)" names
    // its filters and is handed on as it is.
    std::string filter(typeList);
    if (filter.find('(') == std::string::npos) {
        std::replace(filter.begin(), filter.end(), ';', ' ');
    }
    return callOnGui(
        [&]() {
            const QString caption = toQString(title);
            const QString dir = QString::fromStdString(start);
            const QString types = QString::fromStdString(filter.empty() ? "*" : filter);
            const QString chosen = kind == FileDialogKind::Open
                                       ? QFileDialog::getOpenFileName(nullptr, caption, dir, types)
                                       : QFileDialog::getSaveFileName(nullptr, caption, dir, types);
            if (chosen.isEmpty()) {
                return 0;
            }
            path = toStdString(chosen);
            return 1;
        },
        UIE_NOT_INITIALISED);
}

} // namespace

void noteUserCommit(int panel, int control) {
    if (currentWait != nullptr && !currentWait->done) {
        currentWait->panel = panel;
        currentWait->control = control;
        currentWait->done = true;
        currentWait->loop->quit();
    }
}

} // namespace uiplatform

using namespace uiplatform;

int MessagePopup(std::string_view title, std::string_view message) {
    RecordedPopup popup{std::string(title), std::string(message)};
    int answer = 0;
    if (answerByPopupSeam(popup, answer)) {
        return 0;
    }
    return callOnGui(
        [&popup]() {
            QMessageBox box(QMessageBox::NoIcon, toQString(popup.title), toQString(popup.text),
                            QMessageBox::Ok);
            box.exec();
            return 0;
        },
        UIE_NOT_INITIALISED);
}

int FileSelectPopup(std::string_view defaultDirectory, std::string_view defaultPattern,
                    std::string_view typeList, std::string_view title, std::string& path) {
    return chooseFile(FileDialogKind::Open, std::string(defaultDirectory),
                      std::string(defaultPattern), typeList, title, path);
}

int FileSavePopup(std::string_view defaultDirectory, std::string_view defaultName,
                  std::string_view typeList, std::string_view title, std::string& path) {
    std::string start(defaultDirectory);
    if (!start.empty()) {
        start += '/';
    }
    start += defaultName;
    // The seam sees where the dialog starts: folder and name.
    return chooseFile(FileDialogKind::Save, start, start, typeList, title, path);
}

int DisplayImageFile(int panel, int control, std::string_view path) {
    const QString file = toQString(path);
    return callOnGui(
        [&]() {
            Control* c = findControl(panel, control);
            auto* label = c != nullptr ? qobject_cast<QLabel*>(c->widget.data()) : nullptr;
            if (label == nullptr) {
                return UIE_CONTROL_NOT_FOUND;
            }
            QPixmap pixmap(file);
            if (pixmap.isNull()) {
                return UIE_FILE_NOT_FOUND;
            }
            label->setPixmap(pixmap.scaled(label->size(), Qt::KeepAspectRatioByExpanding));
            return 0;
        },
        UIE_NOT_INITIALISED);
}

void SetFileSelectAnswer(std::string path) {
    const std::lock_guard lock(seamMutex);
    fileSelectAnswer = std::move(path);
}

void PushUserEvent(int panel, int control) {
    const std::lock_guard lock(eventMutex);
    scriptedEvents.emplace_back(panel, control);
}

int GetUserEvent(int wait, int& panel, int& control) {
    if (popScriptedEvent(panel, control)) {
        return EVENT_COMMIT;
    }
    if (!onGuiThread() || wait == 0 || currentWait != nullptr) {
        return EVENT_NONE;
    }
    QEventLoop loop;
    UserEventWait w;
    w.loop = &loop;
    currentWait = &w;
    loop.exec();
    currentWait = nullptr;
    panel = w.panel;
    control = w.control;
    return EVENT_COMMIT;
}

int InstallPopup(int panel) {
    return callOnGui(
        [panel]() {
            Panel* p = findPanel(panel);
            if (p == nullptr) {
                return UIE_BAD_PANEL_HANDLE;
            }
            p->window->setWindowModality(Qt::ApplicationModal);
            p->window->show();
            p->window->raise();
            popupStack.push_back(panel);
            return 0;
        },
        UIE_NOT_INITIALISED);
}

int DrawPanelNow(int panel) {
    return callOnGui(
        [panel]() {
            Panel* p = findPanel(panel);
            if (p == nullptr) {
                return UIE_BAD_PANEL_HANDLE;
            }
            drawOnScreenNow(p->window);
            return 0;
        },
        UIE_NOT_INITIALISED);
}

int RemovePopup(int panel) {
    return callOnGui(
        [panel]() {
            if (popupStack.empty()) {
                return UIE_BAD_PANEL_HANDLE;
            }
            int handle = panel == 0 ? popupStack.back() : panel;
            std::erase(popupStack, handle);
            Panel* p = findPanel(handle);
            if (p == nullptr) {
                return UIE_BAD_PANEL_HANDLE;
            }
            p->window->hide();
            p->window->setWindowModality(Qt::NonModal);
            return 0;
        },
        UIE_NOT_INITIALISED);
}

int SetMouseCursor(int cursor) {
    return postToGui([cursor]() {
        if (cursor == VAL_HOUR_GLASS_CURSOR) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
        } else {
            while (QApplication::overrideCursor() != nullptr) {
                QApplication::restoreOverrideCursor();
            }
        }
        return 0;
    });
}

void Delay(double seconds) {
    if (seconds <= 0) {
        return;
    }
    if (!onGuiThread()) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        return;
    }
    // Wait in a local event loop that paints and serves queued work but
    // takes no user input: a command in progress cannot be re-entered.
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000.0 + 0.5), Qt::PreciseTimer, &loop,
                       &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}
