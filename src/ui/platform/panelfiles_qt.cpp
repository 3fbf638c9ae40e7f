// Loading a panel from its Designer file: the window around it, and the
// controls found in it with their labels, commits and clicks.
#include "ui/platform/accessibility.h"
#include "ui/platform/attributes_qt.h"
#include "ui/platform/controls_qt.h"
#include "ui/platform/keyboard.h"
#include "ui/platform/qtbridge.h"
#include "ui/platform/rings_qt.h"
#include "ui/platform/values_qt.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QUiLoader>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace uiplatform {

namespace {

// A label is placed 164 px wide and 18 px high. A text box keeps at most 5000 lines; once full, Qt
// drops the oldest lines as new ones are appended.
constexpr int kDefaultLabelWidth = 164;
constexpr int kDefaultLabelHeight = 18;
constexpr int kMaxTextBoxLines = 5000;

// Reads the panel file's "dataType" property. Any other string, including the empty one of an
// absent property, gives `fallback`.
int dataTypeFromName(const QString& name, int fallback) {
    if (name == "int") {
        return VAL_INTEGER;
    }
    if (name == "uint") {
        return VAL_UNSIGNED_INTEGER;
    }
    if (name == "uchar") {
        return VAL_UNSIGNED_CHAR;
    }
    if (name == "double") {
        return VAL_DOUBLE;
    }
    if (name == "string") {
        return VAL_STRING;
    }
    return fallback;
}

// The order of the tests matters. QAbstractSpinBox covers both QSpinBox and QDoubleSpinBox.
// Widgets of no listed class are told apart by their "role" property, and anything left, such as a
// plain QLabel, becomes a text message.
CtrlKind kindOf(QWidget* w) {
    if (qobject_cast<QPushButton*>(w)) {
        return CtrlKind::Button;
    }
    if (qobject_cast<QAbstractSpinBox*>(w)) {
        return CtrlKind::Numeric;
    }
    if (qobject_cast<QLineEdit*>(w)) {
        return CtrlKind::String;
    }
    if (qobject_cast<QComboBox*>(w)) {
        return CtrlKind::Ring;
    }
    if (qobject_cast<QPlainTextEdit*>(w)) {
        return CtrlKind::TextBox;
    }
    if (qobject_cast<QProgressBar*>(w)) {
        return CtrlKind::Progress;
    }
    const QString role = w->property("role").toString();
    if (role == "led") {
        return CtrlKind::Led;
    }
    if (role == "picture") {
        return CtrlKind::Picture;
    }
    return CtrlKind::TextMsg;
}

// Buttons and pictures carry no value and fall to VAL_NO_TYPE.
int defaultDataType(CtrlKind kind, QWidget* w) {
    switch (kind) {
    case CtrlKind::Numeric:
        return qobject_cast<QDoubleSpinBox*>(w) ? VAL_DOUBLE : VAL_INTEGER;
    case CtrlKind::String:
    case CtrlKind::TextBox:
    case CtrlKind::TextMsg:
        return VAL_STRING;
    case CtrlKind::Ring:
    case CtrlKind::Led:
    case CtrlKind::Progress:
        return VAL_INTEGER;
    default:
        return VAL_NO_TYPE;
    }
}

// Raises the control events of the user's mouse clicks; right clicks do not
// open a context menu.
class ClickFilter : public QObject {
public:
    // A single filter is shared by a widget and all its children. It is parented to the widget, so
    // it is deleted with it.
    ClickFilter(QObject* parent, int panel, int control)
        : QObject(parent), panel_(panel), control_(control) {}

protected:
    // A press on a disabled widget raises nothing. A right press raises EVENT_RIGHT_CLICK and is
    // swallowed, so the widget never reacts to it. A left press raises EVENT_LEFT_CLICK and then
    // passes on, so buttons still click. Both events fire before the widget itself handles the
    // press.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            auto* w = qobject_cast<QWidget*>(watched);
            if (w != nullptr && !w->isEnabled()) {
                return false;
            }
            if (mouse->button() == Qt::RightButton) {
                fireControlEvent(panel_, control_, EVENT_RIGHT_CLICK);
                return true;
            }
            if (mouse->button() == Qt::LeftButton) {
                fireControlEvent(panel_, control_, EVENT_LEFT_CLICK);
            }
        }
        return false;
    }

private:
    int panel_;
    int control_;
};

// Turns closing a panel's window into a commit of its close control.
class CloseFilter : public QObject {
public:
    // Holds the panel's handle rather than a pointer and looks the panel up at each close.
    CloseFilter(QObject* parent, int panel) : QObject(parent), panel_(panel) {}

protected:
    // Without a close control the close goes ahead as usual. With one, the close is ignored and
    // the window stays open; what happens next is left to the close control's callback.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Close) {
            return false;
        }
        Panel* p = findPanel(panel_);
        if (p != nullptr && p->closeControl != 0) {
            event->ignore();
            if (p->parent != 0) {
                cancelDialog(*p); // a dialog closed by its title bar: as Escape
            } else {
                CommitControl(panel_, p->closeControl);
            }
            return true;
        }
        return false;
    }

private:
    int panel_;
};

// Only children that exist at this moment get the filter and lose their context menu; widgets
// added later are not watched.
void watchClicks(QWidget* w, int panel, int control) {
    auto* filter = new ClickFilter(w, panel, control);
    w->setContextMenuPolicy(Qt::NoContextMenu);
    w->installEventFilter(filter);
    for (QWidget* child : w->findChildren<QWidget*>()) {
        child->setContextMenuPolicy(Qt::NoContextMenu);
        child->installEventFilter(filter);
    }
}

// Every commit raises EVENT_COMMIT and then calls noteUserCommit. Only the user's changes arrive
// here, because the setters in panels_qt.cpp block the widgets' signals while they set values.
void connectCommits(Control& c, int panel) {
    const int id = c.id;
    auto commit = [panel, id]() {
        fireControlEvent(panel, id, EVENT_COMMIT);
        noteUserCommit(panel, id);
    };
    QWidget* w = c.widget;
    if (auto* b = qobject_cast<QPushButton*>(w)) {
        QObject::connect(b, &QPushButton::clicked, b, commit);
    } else if (auto* r = qobject_cast<QComboBox*>(w)) {
        QObject::connect(r, &QComboBox::currentIndexChanged, r, [panel, id]() {
            if (Control* c = findControl(panel, id)) {
                markRingSelection(*c);
            }
        });
        // activated fires only for a user's choice, unlike currentIndexChanged, so a program that
        // selects an entry raises no commit.
        QObject::connect(r, &QComboBox::activated, r, commit);
    } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
        // Without keyboard tracking a typed number is committed once, on Enter or on loss of
        // focus, instead of at every keystroke.
        s->setKeyboardTracking(false);
        QObject::connect(s, &QSpinBox::valueChanged, s,
                         [panel, id]() { settleUserNumber(panel, id); });
        // This is connected after settleUserNumber, so the range is back in place before the
        // commit's callback reads the value.
        QObject::connect(s, &QSpinBox::valueChanged, s, commit);
    } else if (auto* d = qobject_cast<QDoubleSpinBox*>(w)) {
        d->setKeyboardTracking(false);
        QObject::connect(d, &QDoubleSpinBox::valueChanged, d, commit);
    } else if (auto* l = qobject_cast<QLineEdit*>(w)) {
        // editingFinished also fires when focus merely leaves the field. The modified flag lets
        // only a real edit commit, and clearing it stops a second commit for the same edit.
        QObject::connect(l, &QLineEdit::editingFinished, l, [l, commit]() {
            if (l->isModified()) {
                l->setModified(false);
                commit();
            }
        });
    }
}

// Only a widget with a "label" property gets a label. The label sits left of the control, 6 px
// apart and 2 px lower: a control at (200, 40) gets its label at (30, 42), 164 × 18. A progress
// bar's label is then moved above it. The label text also becomes the widget's accessible name.
void addLabel(Control& c, QWidget* parent) {
    const QVariant text = c.widget->property("label");
    if (!text.isValid()) {
        return;
    }
    auto* label = new QLabel(text.toString(), parent);
    const QRect g = c.widget->geometry();
    label->setGeometry(g.left() - kDefaultLabelWidth - 6, g.top() + 2, kDefaultLabelWidth,
                       kDefaultLabelHeight);
    if (c.kind == CtrlKind::Progress) {
        label->setAlignment(Qt::AlignCenter);
    }
    label->setBuddy(c.widget);
    c.label = label;
    if (c.kind == CtrlKind::Progress) {
        placeProgressLabel(c);
    }
    c.widget->setAccessibleName(text.toString());
}

// The control's id comes from its "ctrlId" property. An unsigned-char spin box is clamped to
// 0..255 before its range is recorded, so a range of -10..1000 in the file is stored as 0..255.
Control makeControl(QWidget* w, int panel, QWidget* content) {
    Control c;
    c.id = w->property("ctrlId").toInt();
    c.widget = w;
    c.kind = kindOf(w);
    c.dataType = dataTypeFromName(w->property("dataType").toString(), defaultDataType(c.kind, w));
    c.callbackName = w->property("callback").toString().toStdString();
    if (auto* s = qobject_cast<QSpinBox*>(w); s != nullptr && c.dataType == VAL_UNSIGNED_CHAR) {
        s->setRange(std::max(0, s->minimum()), std::min(255, s->maximum()));
    }
    if (auto* s = qobject_cast<QSpinBox*>(w)) {
        c.minimum = s->minimum();
        c.maximum = s->maximum();
    }
    if (auto* t = qobject_cast<QPlainTextEdit*>(w)) {
        t->setMaximumBlockCount(kMaxTextBoxLines);
    }
    if (auto* r = qobject_cast<QComboBox*>(w)) {
        // Entries given in the panel file are valued by their position
        // (integer rings) or by their text (text rings).
        for (int i = 0; i < r->count(); ++i) {
            if (!r->itemData(i).isValid()) {
                r->setItemData(i,
                               c.dataType == VAL_STRING ? QVariant(r->itemText(i)) : QVariant(i));
            }
        }
    }
    // An LED starts off.
    if (c.kind == CtrlKind::Led) {
        applyLed(c, false);
    }
    if (auto* b = qobject_cast<QPushButton*>(w)) {
        b->setAccessibleName(b->text());
    }
    // The label must exist before its clicks can be watched below.
    addLabel(c, content);
    connectCommits(c, panel);
    watchClicks(w, panel, c.id);
    if (c.label != nullptr) {
        // The label is part of its control: a right click on it asks for the control's help.
        watchClicks(c.label, panel, c.id);
    }
    return c;
}

std::filesystem::path panelFilePath(std::string_view file) {
    std::string dir;
    GetDir(dir);
    return std::filesystem::path(dir) / "panels" / std::string(file);
}

// Returns null if the file cannot be opened or QUiLoader cannot build a widget from it. The widget
// has no parent until it is placed in a window.
QWidget* loadContent(std::string_view file) {
    QFile f(QString::fromStdString(panelFilePath(file).string()));
    if (!f.open(QFile::ReadOnly)) {
        return nullptr;
    }
    QUiLoader loader;
    QWidget* w = loader.load(&f, nullptr);
    return w;
}

QWidget* parentWindow(int parent) {
    Panel* p = findPanel(parent);
    return p != nullptr ? p->window.data() : nullptr;
}

// Checks run in this order: resource, parent handle, file existence, then parsing, and the first
// failure's code is returned. `parent` 0 makes a top-level window; any other value makes a
// Qt::Dialog owned by that panel's window. The content's size is fixed, so the window takes its
// size from the content. Each descendant widget with a "ctrlId" becomes a control; when two share
// an id, the later one replaces the earlier in `controls`.
int loadPanelOnGui(int parent, std::string_view file, int resource) {
    if (resource != 1) {
        return UIE_BAD_FILE_FORMAT;
    }
    if (parent != 0 && findPanel(parent) == nullptr) {
        return UIE_BAD_PANEL_HANDLE;
    }
    if (!std::filesystem::exists(panelFilePath(file))) {
        return UIE_FILE_NOT_FOUND;
    }
    QWidget* content = loadContent(file);
    if (content == nullptr) {
        return UIE_BAD_FILE_FORMAT;
    }
    Panel p;
    p.handle = panels().reserve();
    p.parent = parent;
    p.content = content;
    auto* window = new QWidget(parentWindow(parent), parent != 0 ? Qt::Dialog : Qt::Window);
    p.window = window;
    p.layout = new QVBoxLayout(window);
    p.layout->setContentsMargins(0, 0, 0, 0);
    p.layout->setSpacing(0);
    p.layout->addWidget(content);
    content->setFixedSize(content->size());
    window->setWindowTitle(content->windowTitle());
    window->setAccessibleName(content->windowTitle());
    p.callbackName = content->property("callback").toString().toStdString();
    p.closeControl = content->property("closeControl").toInt();
    // The filter is parented to the window, so it is deleted along with it.
    window->installEventFilter(new CloseFilter(window, p.handle));
    for (QWidget* w : content->findChildren<QWidget*>()) {
        if (w->property("ctrlId").isValid()) {
            Control c = makeControl(w, p.handle, content);
            p.controls[c.id] = c;
        }
    }
    const int handle = p.handle;
    panels().put(handle, std::move(p));
    return handle;
}

} // namespace

} // namespace uiplatform

using namespace uiplatform;

// The file name is copied into a std::string because the lambda captures by reference.
int LoadPanel(int parent, std::string_view file, int resource) {
    const std::string name(file);
    return callOnGui([&]() { return loadPanelOnGui(parent, name, resource); }, UIE_NOT_INITIALISED);
}
