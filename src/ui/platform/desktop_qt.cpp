// Placement of windows beside each other and on the screens, the status line
// under a panel, and the documents folder.
#include "ui/platform/desktop.h"
#include "ui/platform/qtbridge.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>

namespace uiplatform {
namespace {

constexpr int kGap = 8;
constexpr int kCascade = 40;
// How much of a window must lie on a screen to be reachable: its title bar's
// start, enough to take it with the pointer.
constexpr int kReachable = 48;
constexpr const char* kStatusLineName = "dizStatusLine";

ScreenRect fromQRect(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

QLabel* statusLine(Panel& p, bool create) {
    auto* label = p.window->findChild<QLabel*>(kStatusLineName, Qt::FindDirectChildrenOnly);
    if (label == nullptr && create) {
        label = new QLabel(p.window);
        label->setObjectName(kStatusLineName);
        label->setContentsMargins(8, 3, 8, 3);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        p.layout->addWidget(label);
    }
    return label;
}

} // namespace

// Shared with the help window.
void placeBeside(QWidget* window, QWidget* anchor) {
    if (window == nullptr || anchor == nullptr || window->property("dizPlaced").toBool()) {
        return;
    }
    window->setProperty("dizPlaced", true);
    if (window->layout() != nullptr) {
        window->layout()->activate(); // a window never shown takes its layout's size now
    }
    QScreen* screen =
        anchor->screen() != nullptr ? anchor->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QSize size = window->frameGeometry().size().expandedTo(window->size());
    const ScreenRect r = besideRect(fromQRect(anchor->frameGeometry()), size.width(), size.height(),
                                    fromQRect(screen->availableGeometry()));
    window->move(r.left, r.top);
}

} // namespace uiplatform

using namespace uiplatform;

ScreenRect besideRect(const ScreenRect& anchor, int width, int height, const ScreenRect& screen) {
    const int screenRight = screen.left + screen.width;
    const int top = std::clamp(anchor.top, screen.top,
                               std::max(screen.top, screen.top + screen.height - height));
    if (anchor.left + anchor.width + kGap + width <= screenRight) {
        return {anchor.left + anchor.width + kGap, top, width, height};
    }
    if (anchor.left - kGap - width >= screen.left) {
        return {anchor.left - kGap - width, top, width, height};
    }
    return {std::max(screen.left, anchor.left + kCascade),
            std::max(screen.top, anchor.top + kCascade), width, height};
}

int PlacePanelBeside(int panel, int beside) {
    return callOnGui(
        [&]() {
            Panel* p = findPanel(panel);
            Panel* anchor = findPanel(beside);
            if (p == nullptr || anchor == nullptr) {
                return UIE_BAD_PANEL_HANDLE;
            }
            placeBeside(p->window, anchor->window);
            return 0;
        },
        UIE_NOT_INITIALISED);
}

bool IsOnAnyScreen(int left, int top, int width, int height) {
    return callOnGui(
        [&]() {
            const QPoint grip(left + std::min(width, kReachable) / 2,
                              top + std::min(height, kReachable) / 4);
            const auto screens = QGuiApplication::screens();
            return std::any_of(screens.begin(), screens.end(), [&](const QScreen* s) {
                return s->availableGeometry().contains(grip);
            });
        },
        false);
}

int GetPanelPlace(int panel, int& left, int& top) {
    return callOnGui(
        [&]() {
            Panel* p = findPanel(panel);
            if (p == nullptr) {
                return UIE_BAD_PANEL_HANDLE;
            }
            left = p->window->geometry().x();
            top = p->window->geometry().y();
            return 0;
        },
        UIE_NOT_INITIALISED);
}

int SetPanelPlace(int panel, int left, int top) {
    return callOnGui(
        [&]() {
            Panel* p = findPanel(panel);
            if (p == nullptr) {
                return UIE_BAD_PANEL_HANDLE;
            }
            QWidget* w = p->window;
            if (w->layout() != nullptr) {
                w->layout()->activate();
            }
            w->setGeometry(left, top, w->width(), w->height());
            return 0;
        },
        UIE_NOT_INITIALISED);
}

int SetPanelStatusLine(int panel, std::string_view text) {
    const QString line = toQString(text);
    return postToGui([panel, line]() {
        Panel* p = findPanel(panel);
        if (p == nullptr) {
            return UIE_BAD_PANEL_HANDLE;
        }
        QLabel* label = statusLine(*p, true);
        label->setText(line);
        label->setAccessibleName(line);
        return 0;
    });
}

std::string GetPanelStatusLine(int panel) {
    return callOnGui(
        [panel]() {
            Panel* p = findPanel(panel);
            QLabel* label = p != nullptr ? statusLine(*p, false) : nullptr;
            return label != nullptr ? toStdString(label->text()) : std::string();
        },
        std::string());
}

std::string DocumentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir(documents).exists()) {
        return toStdString(documents);
    }
    return toStdString(QDir::homePath());
}
