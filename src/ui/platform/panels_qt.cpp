// Panels on Qt Widgets: the panel table, showing, hiding and discarding
// panels, and their attributes.
#include "ui/platform/qtbridge.h"

#include <QIcon>

#include <algorithm>
#include <vector>

namespace uiplatform {

HandleTable<Panel>& panels() {
    static HandleTable<Panel> p;
    return p;
}

Panel* findPanel(int handle) {
    return panels().find(handle);
}

} // namespace uiplatform

using namespace uiplatform;

int DisplayPanel(int panel) {
    return callOnGui(
        [panel]() {
            Panel* p = findPanel(panel);
            if (p == nullptr) {
                return UIE_BAD_PANEL_HANDLE;
            }
            p->window->show();
            p->window->raise();
            return 0;
        },
        UIE_NOT_INITIALISED);
}

int HidePanel(int panel) {
    return postToGui([panel]() {
        Panel* p = findPanel(panel);
        if (p == nullptr) {
            return UIE_BAD_PANEL_HANDLE;
        }
        p->window->setWindowModality(Qt::NonModal);
        p->window->hide();
        return 0;
    });
}

int DiscardPanel(int panel) {
    return callOnGui(
        [panel]() {
            Panel* p = findPanel(panel);
            if (p == nullptr) {
                return UIE_BAD_PANEL_HANDLE;
            }
            std::vector<int> children;
            for (auto& [h, other] : panels()) {
                if (other.parent == panel) {
                    children.push_back(h);
                }
            }
            for (int child : children) {
                DiscardPanel(child);
            }
            discardMenuBarsOfPanel(panel);
            QWidget* window = p->window;
            panels().erase(panel);
            if (window != nullptr) {
                window->hide();
                window->deleteLater();
            }
            return 0;
        },
        UIE_NOT_INITIALISED);
}

int SetPanelAttribute(int panel, PanelAttr attr, int value) {
    return postToGui([panel, attr, value]() {
        Panel* p = findPanel(panel);
        if (p == nullptr) {
            return UIE_BAD_PANEL_HANDLE;
        }
        QWidget* w = p->window;
        switch (attr) {
        case PanelAttr::Left:
            w->move(value, w->y());
            return 0;
        case PanelAttr::Top:
            w->move(w->x(), value);
            return 0;
        case PanelAttr::Width:
            p->content->setFixedWidth(value);
            return 0;
        case PanelAttr::Height:
            p->content->setFixedHeight(value);
            return 0;
        case PanelAttr::BackColor: {
            QPalette pal = p->content->palette();
            pal.setColor(QPalette::Window, toQColor(value));
            p->content->setPalette(pal);
            p->content->setAutoFillBackground(true);
            w->setPalette(pal);
            return 0;
        }
        case PanelAttr::Visible:
            w->setVisible(value != 0);
            return 0;
        case PanelAttr::Dimmed:
            p->content->setEnabled(value == 0);
            return 0;
        default:
            return UIE_BAD_ATTRIBUTE_VALUE;
        }
    });
}

int SetPanelAttribute(int panel, PanelAttr attr, std::string_view value) {
    if (attr != PanelAttr::Title) {
        return UIE_BAD_ATTRIBUTE_VALUE;
    }
    const QString title = toQString(value);
    return postToGui([panel, title]() {
        Panel* p = findPanel(panel);
        if (p == nullptr) {
            return UIE_BAD_PANEL_HANDLE;
        }
        p->window->setWindowTitle(title);
        p->window->setAccessibleName(title);
        return 0;
    });
}

int GetPanelAttribute(int panel, PanelAttr attr, int& value) {
    return callOnGui(
        [&]() {
            Panel* p = findPanel(panel);
            if (p == nullptr) {
                return UIE_BAD_PANEL_HANDLE;
            }
            switch (attr) {
            case PanelAttr::Left:
                value = p->window->x();
                return 0;
            case PanelAttr::Top:
                value = p->window->y();
                return 0;
            case PanelAttr::Width:
                value = p->content->width();
                return 0;
            case PanelAttr::Height:
                value = p->content->height();
                return 0;
            case PanelAttr::BackColor:
                value = static_cast<int>(p->content->palette().color(QPalette::Window).rgb() &
                                         0xFFFFFF);
                return 0;
            case PanelAttr::Visible:
                value = p->window->isVisible() ? 1 : 0;
                return 0;
            case PanelAttr::Dimmed:
                value = p->content->isEnabled() ? 0 : 1;
                return 0;
            case PanelAttr::IconSize: {
                const QList<QSize> sizes = p->window->windowIcon().availableSizes();
                value = 0;
                for (const QSize& size : sizes) {
                    value = std::max(value, size.width());
                }
                return 0;
            }
            default:
                return UIE_BAD_ATTRIBUTE_VALUE;
            }
        },
        UIE_NOT_INITIALISED);
}

int GetPanelAttribute(int panel, PanelAttr attr, std::string& value) {
    return callOnGui(
        [&]() {
            Panel* p = findPanel(panel);
            if (p == nullptr) {
                return UIE_BAD_PANEL_HANDLE;
            }
            if (attr != PanelAttr::Title) {
                return UIE_BAD_ATTRIBUTE_VALUE;
            }
            value = toStdString(p->window->windowTitle());
            return 0;
        },
        UIE_NOT_INITIALISED);
}

int SetActivePanel(int panel) {
    return postToGui([panel]() {
        Panel* p = findPanel(panel);
        if (p == nullptr) {
            return UIE_BAD_PANEL_HANDLE;
        }
        p->window->activateWindow();
        return 0;
    });
}

int SavePanelImage(int panel, std::string_view path) {
    const QString file = toQString(path);
    return callOnGui(
        [&]() {
            Panel* p = findPanel(panel);
            if (p == nullptr) {
                return UIE_BAD_PANEL_HANDLE;
            }
            return p->window->grab().save(file) ? 0 : UIE_SYSTEM;
        },
        UIE_NOT_INITIALISED);
}
