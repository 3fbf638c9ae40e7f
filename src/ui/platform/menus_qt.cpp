// Run-time menu bars on Qt: menus, items, separators, names and dimming.
#include "ui/platform/handletable.h"
#include "ui/platform/qtbridge.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

namespace uiplatform {

namespace {

// One record per menu, item or separator of a bar. A menu has `menu` set and `action` empty; items
// and separators have the reverse. Each QPointer reads null once Qt has deleted its object, which
// is why the code tests them before use.
struct MenuEntry {
    QPointer<QMenu> menu;     // set for menus
    QPointer<QAction> action; // set for items and separators
    // Called with the bar handle, the entry's id, `data` and the bar's panel. Menus run it from
    // aboutToShow and items from triggered; nothing in this file ever runs a separator's callback.
    MenuCallback callback;
    void* data = nullptr;
};

// `handle` repeats the key under which the bar is stored in menuBars(), so helpers given only the
// MenuBar can look entries up again. Entry ids are numbered per bar, so the same id can name
// different entries in two bars.
struct MenuBar {
    int handle = 0;
    int panel = 0;
    QPointer<QMenuBar> bar;
    HandleTable<MenuEntry> entries;
};

// Built on first use as a function-local static; every bar of every panel lives here, keyed by its
// handle.
HandleTable<MenuBar>& menuBars() {
    static HandleTable<MenuBar> bars;
    return bars;
}

MenuBar* findBar(int handle) {
    return menuBars().find(handle);
}

// Returns null when either the bar or the id is unknown. Because ids are per bar, the bar handle
// is always needed too.
MenuEntry* findEntry(int bar, int id) {
    MenuBar* b = findBar(bar);
    if (b == nullptr) {
        return nullptr;
    }
    return b->entries.find(id);
}

// Finds the QAction before which something is inserted into `menu` (null `menu` means the bar
// itself). A null result means append, which is what Qt's insert functions do with a null
// `before`. If `before` names an item of that very menu, its action is used; if it names a menu,
// that menu's menuAction, which is how NewMenu(bar, "Edit", fileId) places "Edit" left of "File".
// In any other case, such as an item of a different menu, `before` <= 0 or an unknown id, the new
// entry goes at the end.
QAction* insertionPoint(MenuBar& b, QMenu* menu, int before) {
    if (before <= 0) {
        return nullptr;
    }
    MenuEntry* e = findEntry(b.handle, before);
    if (e == nullptr) {
        return nullptr;
    }
    if (e->action != nullptr && e->action->parent() == menu) {
        return e->action;
    }
    return e->menu != nullptr ? e->menu->menuAction() : nullptr;
}

// Looks the bar and entry up again by handle instead of holding pointers, so a signal from an
// entry that has since been discarded does nothing.
void runMenuCallback(int bar, int id) {
    MenuEntry* e = findEntry(bar, id);
    MenuBar* b = findBar(bar);
    if (e == nullptr || b == nullptr || !e->callback) {
        return;
    }
    // The callback is copied before the call because the callback may itself replace this entry's
    // callback or discard the whole bar. Either would destroy the stored function while it runs.
    MenuCallback cb = e->callback;
    cb(bar, id, e->data, b->panel);
}

// A name as shown: without its mnemonic marker ("&File" is shown "File").
QString shownName(const QString& text) {
    // Each '&' is dropped and the character after it is kept. "&&" therefore gives a single "&",
    // and a trailing "&" with nothing after it is kept as is.
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
        }
        shown += text[i];
    }
    return shown;
}

// The panel is detached only while it still names this bar, so discarding an old, replaced bar
// leaves the panel's current bar alone. Erasing the record ends the life of every MenuBar* and
// MenuEntry* pointing into it. Returns 0, or UIE_BAD_MENU_BAR for an unknown handle.
int discardBar(int handle) {
    MenuBar* b = findBar(handle);
    if (b == nullptr) {
        return UIE_BAD_MENU_BAR;
    }
    Panel* p = findPanel(b->panel);
    if (p != nullptr && p->menuBar == handle) {
        p->menuBar = 0;
        if (p->layout != nullptr) {
            p->layout->setMenuBar(nullptr);
        }
    }
    if (b->bar != nullptr) {
        b->bar->hide();
        // deleteLater defers the deletion to the event loop, so a bar discarded from inside one of
        // its own menu callbacks is not destroyed while Qt is still delivering that signal.
        b->bar->deleteLater();
    }
    menuBars().erase(handle);
    return 0;
}

} // namespace

// Handles are collected first because discardBar erases from the very table being walked.
void discardMenuBarsOfPanel(int panel) {
    std::vector<int> handles;
    for (auto& [h, b] : menuBars()) {
        if (b.panel == panel) {
            handles.push_back(h);
        }
    }
    for (int h : handles) {
        discardBar(h);
    }
}

} // namespace uiplatform

using namespace uiplatform;

// A panel holds at most one bar, so an existing bar is discarded first. Returns the new bar's
// handle, or UIE_BAD_PANEL_HANDLE.
int NewMenuBar(int panel) {
    return callOnGui(
        [panel]() {
            Panel* p = findPanel(panel);
            if (p == nullptr) {
                return UIE_BAD_PANEL_HANDLE;
            }
            if (p->menuBar != 0) {
                discardBar(p->menuBar);
            }
            MenuBar b;
            b.handle = menuBars().reserve();
            b.panel = panel;
            b.bar = new QMenuBar(p->window);
            // With the native menu bar turned off, the bar is drawn inside the window. The
            // layout's setMenuBar then places it above the panel's content.
            b.bar->setNativeMenuBar(false);
            p->layout->setMenuBar(b.bar);
            p->menuBar = b.handle;
            const int handle = b.handle;
            menuBars().put(handle, std::move(b));
            return handle;
        },
        UIE_NOT_INITIALISED);
}

// The name is converted before the lambda, which captures by value. The menu is parented to the
// bar, so deleting the bar deletes it too.
int NewMenu(int menuBar, std::string_view name, int before) {
    const QString title = toQString(name);
    return callOnGui(
        [=]() {
            MenuBar* b = findBar(menuBar);
            if (b == nullptr) {
                return UIE_BAD_MENU_BAR;
            }
            auto* menu = new QMenu(title, b->bar);
            QAction* beforeAction = insertionPoint(*b, nullptr, before);
            if (beforeAction != nullptr) {
                b->bar->insertMenu(beforeAction, menu);
            } else {
                b->bar->addMenu(menu);
            }
            const int id = b->entries.reserve();
            b->entries.put(id, {}).menu = menu;
            // aboutToShow runs the menu's callback every time the menu opens, before it is drawn.
            // The callback can therefore dim or rename items just in time.
            QObject::connect(menu, &QMenu::aboutToShow, menu,
                             [bar = menuBar, id]() { runMenuCallback(bar, id); });
            return id;
        },
        UIE_NOT_INITIALISED);
}

// The shortcut is used only when its VAL_MENUKEY_MODIFIER bit is set. Its low 16 bits are taken as
// a Qt key and combined with Ctrl, so VAL_MENUKEY_MODIFIER | 'S' gives Ctrl+S.
int NewMenuItem(int menuBar, int menu, std::string_view name, int before, int shortcut,
                MenuCallback callback, void* data) {
    const QString text = toQString(name);
    return callOnGui(
        [&]() {
            MenuBar* b = findBar(menuBar);
            MenuEntry* m = findEntry(menuBar, menu);
            // An unknown bar gives UIE_BAD_MENU_BAR. An unknown id, or an id that names an item
            // rather than a menu, gives UIE_BAD_MENU_ITEM.
            if (b == nullptr || m == nullptr || m->menu == nullptr) {
                return b == nullptr ? UIE_BAD_MENU_BAR : UIE_BAD_MENU_ITEM;
            }
            auto* action = new QAction(text, m->menu);
            if ((shortcut & VAL_MENUKEY_MODIFIER) != 0) {
                action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(shortcut & 0xFFFF)));
            }
            m->menu->insertAction(insertionPoint(*b, m->menu, before), action);
            const int id = b->entries.reserve();
            MenuEntry& e = b->entries.put(id, {});
            e.action = action;
            e.callback = std::move(callback);
            e.data = data;
            // triggered fires for mouse clicks, for the shortcut and for CommitMenuItem's
            // trigger(), so all three reach the same callback.
            QObject::connect(action, &QAction::triggered, action,
                             [bar = menuBar, id]() { runMenuCallback(bar, id); });
            return id;
        },
        UIE_NOT_INITIALISED);
}

// A separator gets an id like any item, so it can serve as `before` and can be dimmed. It never
// runs a callback.
int InsertSeparator(int menuBar, int menu, int before) {
    return callOnGui(
        [=]() {
            MenuBar* b = findBar(menuBar);
            MenuEntry* m = findEntry(menuBar, menu);
            if (b == nullptr || m == nullptr || m->menu == nullptr) {
                return b == nullptr ? UIE_BAD_MENU_BAR : UIE_BAD_MENU_ITEM;
            }
            QAction* sep = m->menu->insertSeparator(insertionPoint(*b, m->menu, before));
            const int id = b->entries.reserve();
            b->entries.put(id, {}).action = sep;
            return id;
        },
        UIE_NOT_INITIALISED);
}

int DiscardMenuBar(int menuBar) {
    return callOnGui([menuBar]() { return discardBar(menuBar); }, UIE_NOT_INITIALISED);
}

int GetPanelMenuBar(int panel) {
    return callOnGui(
        [panel]() {
            Panel* p = findPanel(panel);
            return p == nullptr ? UIE_BAD_PANEL_HANDLE : p->menuBar;
        },
        UIE_NOT_INITIALISED);
}

// Goes through postToGui: from another thread the change is queued and 0 is returned at once, so
// errors show only when this is called on the GUI thread. `menuOrItem` 0 means the whole bar, and
// any nonzero `value` dims. For a menu the menuAction is dimmed, which greys its title in the bar.
int SetMenuBarAttribute(int menuBar, int menuOrItem, MenuAttr attr, int value) {
    return postToGui([=]() {
        MenuBar* b = findBar(menuBar);
        if (b == nullptr) {
            return UIE_BAD_MENU_BAR;
        }
        if (attr != MenuAttr::Dimmed) {
            return UIE_BAD_ATTRIBUTE_VALUE;
        }
        if (menuOrItem == 0) { // the whole bar
            b->bar->setEnabled(value == 0);
            return 0;
        }
        MenuEntry* e = findEntry(menuBar, menuOrItem);
        if (e == nullptr) {
            return UIE_BAD_MENU_ITEM;
        }
        QAction* a = e->menu != nullptr ? e->menu->menuAction() : e->action.data();
        a->setEnabled(value == 0);
        return 0;
    });
}

// The name is stored exactly as given, '&' markers included. GetMenuBarAttribute strips them again
// when the name is read.
int SetMenuBarAttribute(int menuBar, int menuOrItem, MenuAttr attr, std::string_view value) {
    const QString text = toQString(value);
    return postToGui([=]() {
        MenuEntry* e = findEntry(menuBar, menuOrItem);
        if (e == nullptr) {
            return findBar(menuBar) == nullptr ? UIE_BAD_MENU_BAR : UIE_BAD_MENU_ITEM;
        }
        if (attr != MenuAttr::ItemName) {
            return UIE_BAD_ATTRIBUTE_VALUE;
        }
        if (e->menu != nullptr) {
            e->menu->setTitle(text);
        } else {
            e->action->setText(text);
        }
        return 0;
    });
}

// Reports 1 for dimmed and 0 for enabled, the reverse of Qt's isEnabled. `menuOrItem` 0 reads the
// bar itself.
int GetMenuBarAttribute(int menuBar, int menuOrItem, MenuAttr attr, int& value) {
    return callOnGui(
        [&]() {
            MenuBar* b = findBar(menuBar);
            if (b == nullptr) {
                return UIE_BAD_MENU_BAR;
            }
            if (attr != MenuAttr::Dimmed) {
                return UIE_BAD_ATTRIBUTE_VALUE;
            }
            if (menuOrItem == 0) {
                value = b->bar->isEnabled() ? 0 : 1;
                return 0;
            }
            MenuEntry* e = findEntry(menuBar, menuOrItem);
            if (e == nullptr) {
                return UIE_BAD_MENU_ITEM;
            }
            QAction* a = e->menu != nullptr ? e->menu->menuAction() : e->action.data();
            value = a->isEnabled() ? 0 : 1;
            return 0;
        },
        UIE_NOT_INITIALISED);
}

// The name is returned as shown, so an item created as "&Open" reads back as "Open".
int GetMenuBarAttribute(int menuBar, int menuOrItem, MenuAttr attr, std::string& value) {
    return callOnGui(
        [&]() {
            MenuEntry* e = findEntry(menuBar, menuOrItem);
            if (e == nullptr) {
                return findBar(menuBar) == nullptr ? UIE_BAD_MENU_BAR : UIE_BAD_MENU_ITEM;
            }
            if (attr != MenuAttr::ItemName) {
                return UIE_BAD_ATTRIBUTE_VALUE;
            }
            value =
                toStdString(shownName(e->menu != nullptr ? e->menu->title() : e->action->text()));
            return 0;
        },
        UIE_NOT_INITIALISED);
}

// Replaces both the callback and its data together. Any entry id is accepted, separators included.
int SetMenuCallback(int menuBar, int menu, MenuCallback callback, void* data) {
    return callOnGui(
        [&]() {
            MenuEntry* e = findEntry(menuBar, menu);
            if (e == nullptr) {
                return findBar(menuBar) == nullptr ? UIE_BAD_MENU_BAR : UIE_BAD_MENU_ITEM;
            }
            e->callback = std::move(callback);
            e->data = data;
            return 0;
        },
        UIE_NOT_INITIALISED);
}

// Only entries with an action can be committed, so a menu id gives UIE_BAD_MENU_ITEM, and so does
// an unknown bar. A dimmed item gives UIE_BAD_ATTRIBUTE_VALUE and runs nothing.
int CommitMenuItem(int menuBar, int menuItem) {
    return callOnGui(
        [=]() {
            MenuEntry* e = findEntry(menuBar, menuItem);
            if (e == nullptr || e->action == nullptr) {
                return UIE_BAD_MENU_ITEM;
            }
            if (!e->action->isEnabled()) {
                return UIE_BAD_ATTRIBUTE_VALUE;
            }
            e->action->trigger();
            return 0;
        },
        UIE_NOT_INITIALISED);
}
