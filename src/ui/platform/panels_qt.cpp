// Panels and controls on Qt Widgets: loading Designer files, values,
// attributes, rings, and the events the controls raise.
#include "ui/platform/qtbridge.h"

#include "ui/platform/accessibility.h"
#include "ui/platform/keyboard.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmapCache>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyleFactory>
#include <QUiLoader>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <mutex>

namespace uiplatform {

namespace {

// Handles start at 1, so 0 can mean "no panel" or "no parent". They only ever grow, so a discarded
// handle is never handed out again.
int nextPanelHandle = 1;
// Guards registry(): RegisterCallback and fireControlEvent take this lock whenever they touch the
// map, so names can be registered from any thread.
std::mutex registryMutex;
// std::less<> lets a lookup use a key without first building a std::string.
std::map<std::string, CtrlCallback, std::less<>>& registry() {
    static std::map<std::string, CtrlCallback, std::less<>> r;
    return r;
}

void markRingSelection(Control& c);
void settleUserNumber(int panel, int control);

// Label size and text box line limit, as in the panel loader: a label is 164 × 18 px, and a text
// box keeps its last 5000 lines.
constexpr int kDefaultLabelWidth = 164;
constexpr int kDefaultLabelHeight = 18;
constexpr int kMaxTextBoxLines = 5000;

// An absent or unknown "dataType" yields `fallback`.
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

// Push buttons are tested first. Spin boxes of both kinds are numeric controls. A widget of no
// listed class is recognised by its "role" property, and one with no known role is a text message.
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

// Buttons and pictures fall to VAL_NO_TYPE.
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
    // One filter per control serves the widget and all its children, and dies with the widget.
    ClickFilter(QObject* parent, int panel, int control)
        : QObject(parent), panel_(panel), control_(control) {}

protected:
    // Disabled widgets pass presses on untouched. A right press raises EVENT_RIGHT_CLICK and is
    // consumed. A left press raises EVENT_LEFT_CLICK and still reaches the widget, so clicks and
    // commits keep working.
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
    CloseFilter(QObject* parent, int panel) : QObject(parent), panel_(panel) {}

protected:
    // With no close control set the window closes as usual. With one, the close event is ignored,
    // so the window stays up until that control's code hides or discards it.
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

// Children created after this call are not watched.
void watchClicks(QWidget* w, int panel, int control) {
    auto* filter = new ClickFilter(w, panel, control);
    w->setContextMenuPolicy(Qt::NoContextMenu);
    w->installEventFilter(filter);
    for (QWidget* child : w->findChildren<QWidget*>()) {
        child->setContextMenuPolicy(Qt::NoContextMenu);
        child->installEventFilter(filter);
    }
}

// Each commit raises EVENT_COMMIT and then calls noteUserCommit. Program-made changes do not get
// here, since the setters below block the widget's signals.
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
        // activated reports only a user's choice, never a programmatic setCurrentIndex.
        QObject::connect(r, &QComboBox::activated, r, commit);
    } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
        // Keyboard tracking is turned off so a typed number commits once, on Enter or on loss of
        // focus.
        s->setKeyboardTracking(false);
        QObject::connect(s, &QSpinBox::valueChanged, s,
                         [panel, id]() { settleUserNumber(panel, id); });
        // Connected after settleUserNumber, so the range is restored before the commit's callback
        // reads the value.
        QObject::connect(s, &QSpinBox::valueChanged, s, commit);
    } else if (auto* d = qobject_cast<QDoubleSpinBox*>(w)) {
        d->setKeyboardTracking(false);
        QObject::connect(d, &QDoubleSpinBox::valueChanged, d, commit);
    } else if (auto* l = qobject_cast<QLineEdit*>(w)) {
        // The modified flag separates a real edit from focus simply leaving the field; it is reset
        // so one edit commits only once.
        QObject::connect(l, &QLineEdit::editingFinished, l, [l, commit]() {
            if (l->isModified()) {
                l->setModified(false);
                commit();
            }
        });
    }
}

// A progress indicator carries its label centred above it; other controls to their left.
void placeProgressLabel(Control& c) {
    // The label takes the control's width and sits 24 px above it, 20 px high: a 200 px wide bar
    // at (100, 80) gets its label at (100, 56), 200 × 20.
    const QRect g = c.widget->geometry();
    c.label->setGeometry(g.left(), g.top() - 24, g.width(), 20);
}

// The label goes 170 px left of the control and 2 px lower, 164 × 18 in size; a progress bar's
// label is then moved above it. The label text also becomes the accessible name.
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

void applyLed(Control& c, bool on);

// The id comes from "ctrlId". An unsigned-char spin box has its range cut to 0..255 before
// `minimum` and `maximum` are recorded, so these hold the cut range. Rings whose entries carry no
// value get index values (integer rings) or their text (text rings).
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
    if (c.kind == CtrlKind::Led) {
        applyLed(c, false);
    }
    if (auto* b = qobject_cast<QPushButton*>(w)) {
        b->setAccessibleName(b->text());
    }
    // The label must exist before watchClicks can be given it below.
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

// Null when the file cannot be opened or cannot be turned into a widget.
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

// Checks run in order: resource 1, parent handle, file exists, file parses. A nonzero `parent`
// makes a Qt::Dialog owned by the parent's window. The content keeps its fixed size, and every
// widget with a "ctrlId" becomes a control, a later duplicate id replacing the earlier one.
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
    p.handle = nextPanelHandle++;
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
    window->installEventFilter(new CloseFilter(window, p.handle));
    for (QWidget* w : content->findChildren<QWidget*>()) {
        if (w->property("ctrlId").isValid()) {
            Control c = makeControl(w, p.handle, content);
            p.controls[c.id] = c;
        }
    }
    const int handle = p.handle;
    panels()[handle] = std::move(p);
    return handle;
}

// The background of a control whose value lies outside what its screen offers.
const QString kOutsideColor = "#ffd98a";
// Marks the entry of a ring that holds such a value.
constexpr int kOutsideRole = Qt::UserRole + 1;

// Writes the low 24 bits as six zero-padded hex digits, so 0x0000FF becomes "#0000ff"; any bits
// above the 24 are dropped.
QString rgbStyle(int rgb) {
    return QString("#%1").arg(rgb & 0xFFFFFF, 6, 16, QChar('0'));
}

// A control that only shows its value (an indicator) is drawn on grey, so
// that it does not look like one the user can change; a dimmed one on a
// darker grey with grey text.
const QString kReadOnlyColor = "#e8e8e8";
const QString kDimmedColor = "#dcdcdc";
const QString kDimmedTextColor = "#7a7a7a";

bool isIndicator(const Control& c) {
    return c.mode == VAL_INDICATOR;
}

// An outside value wins over the indicator grey.
QString valueBackground(const Control& c) {
    if (c.outside) {
        return kOutsideColor;
    }
    return isIndicator(c) ? kReadOnlyColor : QString("white");
}

// Builds a fresh sheet on every call and replaces the widget's whole sheet, so each call must put
// in every part that should stay. The frame, value background and dimmed colours are applied only
// to strings and rings, and only while frameColor >= 0; otherwise those parts are left out. %1 is
// the widget's class name, so the selector matches this widget's class.
void applyStyle(Control& c) {
    QString style;
    const QString cls = c.widget->metaObject()->className();
    // Spin boxes keep the style's own frame: a style sheet would flatten
    // their arrows.
    if (c.frameColor >= 0 && (c.kind == CtrlKind::String || c.kind == CtrlKind::Ring)) {
        // A ring's list is drawn by the style sheet too: without its own
        // selection colours the highlighted row would be white on white.
        style += QString("%1 { border: 1px solid %2; background: %3; padding: 1px; "
                         "selection-background-color: palette(highlight); "
                         "selection-color: palette(highlighted-text); } "
                         "%1:disabled { background: %4; color: %5; }")
                     .arg(cls, rgbStyle(c.frameColor), valueBackground(c), kDimmedColor,
                          kDimmedTextColor);
        if (c.kind == CtrlKind::Ring && isIndicator(c)) {
            // A ring that cannot be opened shows no arrow.
            style += "QComboBox::drop-down { width: 0px; border: none; } "
                     "QComboBox::down-arrow { image: none; }";
        }
    }
    // A progress bar's chunk takes ctrlColor when one is set.
    if (c.kind == CtrlKind::Progress && c.ctrlColor >= 0) {
        style += QString("QProgressBar::chunk { background: %1; }").arg(rgbStyle(c.ctrlColor));
    }
    c.widget->setStyleSheet(style);
}

// The LED state is kept in the "ledValue" property, which getNumber reads and geometry and colour
// changes use to redraw. The radius is half the height, which makes a square widget round. This
// replaces the widget's whole style sheet.
void applyLed(Control& c, bool on) {
    const int onColor = c.ctrlColor >= 0 ? c.ctrlColor : 0x00C000;
    c.widget->setProperty("ledValue", on ? 1 : 0);
    c.widget->setStyleSheet(QString("QLabel { border-radius: %1px; border: 1px solid #404040; "
                                    "background: %2; }")
                                .arg(c.widget->height() / 2)
                                .arg(on ? rgbStyle(onColor) : QString("#305030")));
}

// Spin boxes are coloured through their palette (a style sheet would
// flatten their arrows).
void applyNumericLook(Control& c) {
    // Active and Inactive are both set, so the colour stays when the window loses focus. Disabled
    // always uses the dimmed colour.
    auto* s = qobject_cast<QAbstractSpinBox*>(c.widget);
    if (s == nullptr) {
        return;
    }
    QPalette pal = s->palette();
    const QColor normal = QApplication::palette(s).color(QPalette::Active, QPalette::Base);
    const QColor base = c.outside        ? QColor(kOutsideColor)
                        : isIndicator(c) ? QColor(kReadOnlyColor)
                                         : normal;
    pal.setColor(QPalette::Active, QPalette::Base, base);
    pal.setColor(QPalette::Inactive, QPalette::Base, base);
    pal.setColor(QPalette::Disabled, QPalette::Base, QColor(kDimmedColor));
    s->setPalette(pal);
}

// Does nothing when the state is unchanged, so repeated sets do not restyle. A QSpinBox is
// recoloured through its palette and gets a tooltip with its real range, such as "0 – 100". Any
// other control is restyled, and applyStyle colours only strings and rings.
void setOutside(Control& c, bool outside) {
    if (c.outside == outside) {
        return;
    }
    c.outside = outside;
    QWidget* w = c.widget;
    w->setProperty("outsideRange", outside);
    if (auto* s = qobject_cast<QSpinBox*>(w)) {
        applyNumericLook(c);
        s->setToolTip(outside ? QString("%1 \u2013 %2").arg(c.minimum).arg(c.maximum) : QString());
    } else {
        applyStyle(c);
    }
}

// A ring is marked while its selected entry is one the screen does not offer.
void markRingSelection(Control& c) {
    // An empty ring (index -1) is never marked.
    if (auto* r = qobject_cast<QComboBox*>(c.widget)) {
        setOutside(c, r->currentIndex() >= 0 && r->currentData(kOutsideRole).toBool());
    }
}

// A spin box shows a value outside its range by widening the widget's own
// range just enough; any other value gets the range back.
void showNumber(Control& c, QSpinBox* s, int value) {
    // Signals are blocked, so a value set by the program raises no commit. The range is widened
    // before setValue, because a value outside the range would be clamped to it. With range
    // 0..100, 150 gives a range of 0..150 that stays widened and marks the control; 50 gives
    // 0..100 back.
    const bool outside = value < c.minimum || value > c.maximum;
    const QSignalBlocker block(s);
    s->setRange(std::min(c.minimum, value), std::max(c.maximum, value));
    s->setValue(value);
    if (!outside) {
        s->setRange(c.minimum, c.maximum);
    }
    setOutside(c, outside);
}

// The user changed a spin box that showed a value outside its range: what
// the user chooses stays within the range, so the value is brought into it.
void settleUserNumber(int panel, int control) {
    // Runs from the same valueChanged emission as the commit, before it. When the user steps down
    // from a shown 150 to 149, restoring 0..100 clamps the value to 100; with signals blocked this
    // raises no second change, and the commit then reads 100.
    Control* c = findControl(panel, control);
    auto* s = c != nullptr ? qobject_cast<QSpinBox*>(c->widget) : nullptr;
    if (s == nullptr || !c->outside) {
        return;
    }
    const QSignalBlocker block(s);
    s->setRange(c->minimum, c->maximum);
    setOutside(*c, false);
}

// Any mode other than VAL_INDICATOR counts as not an indicator. Spin boxes and line edits become
// read-only, take no focus and are recoloured. Rings and buttons only change focus and the
// "indicator" property; a ring also disables its list view, and IndicatorRingFilter reads the
// property to keep it shut.
void applyMode(Control& c, int mode) {
    c.mode = mode;
    const bool indicator = mode == VAL_INDICATOR;
    QWidget* w = c.widget;
    if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) {
        s->setReadOnly(indicator);
        s->setButtonSymbols(indicator ? QAbstractSpinBox::NoButtons
                                      : QAbstractSpinBox::UpDownArrows);
        // A value that cannot be changed takes no focus (and shows no focus frame).
        w->setFocusPolicy(indicator ? Qt::NoFocus : Qt::StrongFocus);
        applyNumericLook(c);
    } else if (auto* l = qobject_cast<QLineEdit*>(w)) {
        l->setReadOnly(indicator);
        w->setFocusPolicy(indicator ? Qt::NoFocus : Qt::StrongFocus);
        applyStyle(c);
    } else if (c.kind == CtrlKind::Ring || c.kind == CtrlKind::Button) {
        // An indicator ring shows its value but cannot be opened; right
        // clicks (help) still reach it through the click filter.
        w->setFocusPolicy(indicator ? Qt::NoFocus : Qt::StrongFocus);
        w->setProperty("indicator", indicator);
        if (auto* r = qobject_cast<QComboBox*>(w)) {
            r->view()->setEnabled(!indicator);
            applyStyle(c);
        }
    }
}

bool ringBlocksPopup(QComboBox* r) {
    return r->property("indicator").toBool();
}

// An indicator ring must not drop down: swallow the presses that would open it.
class IndicatorRingFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // Installed on the application, so it sees the events of every object; objects that are not
    // rings, and rings that are not indicators, pass through. Left presses, double clicks, keys
    // and wheel turns are swallowed on an indicator ring. A right press is let through so the
    // ring's ClickFilter can still raise EVENT_RIGHT_CLICK.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* r = qobject_cast<QComboBox*>(watched);
        if (r == nullptr || !ringBlocksPopup(r)) {
            return false;
        }
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::Wheel:
            return true;
        default:
            return false;
        }
    }
};

// The smallest font a text is shrunk to: smaller is no longer readable at a
// glance. A text that does not fit at this size needs a wider box.
constexpr qreal kFontFloor = 8.0;

// Shrinks a widget's font until `text` fits its box, so that a long
// translation is shown whole rather than cut off: on one line, then (labels
// only) on two lines, never below the floor.
void fitFont(QWidget* w, const QString& text, QSize box, bool mayWrap) {
    // Starts from the application font, not the widget's current one, so a font shrunk earlier
    // grows back once the text gets shorter. The size steps down by 0.5 pt and stops at the 8 pt
    // floor even if the text is still too wide. When wrapping is allowed and one line still does
    // not fit, it starts again at the normal size and shrinks until the wrapped text is no more
    // than 2 px taller than the box. A 1000 px tall rectangle gives the wrapped text room to grow
    // in height.
    QFont font = QApplication::font(w);
    const qreal normal = font.pointSizeF();
    auto fitsOneLine = [&]() { return QFontMetrics(font).horizontalAdvance(text) <= box.width(); };
    auto fitsWrapped = [&]() {
        const QRect need =
            QFontMetrics(font).boundingRect(QRect(0, 0, box.width(), 1000), Qt::TextWordWrap, text);
        return need.height() <= box.height() + 2;
    };
    while (font.pointSizeF() > kFontFloor && !fitsOneLine()) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
    }
    bool wrap = false;
    if (!fitsOneLine() && mayWrap) {
        wrap = true;
        font.setPointSizeF(normal);
        while (font.pointSizeF() > kFontFloor && !fitsWrapped()) {
            font.setPointSizeF(font.pointSizeF() - 0.5);
        }
    }
    if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setWordWrap(wrap);
    }
    w->setFont(font);
}

// A button's text is fitted to the button less 12 px and never wraps. A separate label is fitted
// to its own width less 6 px and may wrap. A control with neither is left alone.
void fitLabel(Control& c) {
    if (auto* b = qobject_cast<QPushButton*>(c.widget)) {
        fitFont(b, b->text(), b->size() - QSize(12, 0), false);
    } else if (c.label != nullptr) {
        fitFont(c.label, c.label->text(), c.label->size() - QSize(6, 0), true);
    }
}

// Changes one edge or one size and keeps the rest, so a move keeps the size. Only a width change
// refits the label. A progress bar's label follows the bar, and an LED is redrawn because its
// radius depends on the height.
int setGeometry(Control& c, CtrlAttr attr, int value) {
    QRect g = c.widget->geometry();
    switch (attr) {
    case CtrlAttr::Left:
        g.moveLeft(value);
        break;
    case CtrlAttr::Top:
        g.moveTop(value);
        break;
    case CtrlAttr::Width:
        g.setWidth(value);
        break;
    case CtrlAttr::Height:
        g.setHeight(value);
        break;
    default:
        return UIE_BAD_ATTRIBUTE_VALUE;
    }
    if (g == c.widget->geometry()) {
        return 0; // a refresh repeats the whole table: skip what is already so
    }
    c.widget->setGeometry(g);
    if (attr == CtrlAttr::Width) {
        fitLabel(c);
    }
    if (c.kind == CtrlKind::Progress && c.label != nullptr) {
        placeProgressLabel(c);
    }
    if (c.kind == CtrlKind::Led) {
        applyLed(c, c.widget->property("ledValue").toInt() != 0);
    }
    return 0;
}

// A control without a label gives UIE_BAD_ATTRIBUTE_VALUE. Only a change of label width refits the
// font.
int setLabelGeometry(Control& c, CtrlAttr attr, int value) {
    if (c.label == nullptr) {
        return UIE_BAD_ATTRIBUTE_VALUE;
    }
    QRect g = c.label->geometry();
    switch (attr) {
    case CtrlAttr::LabelLeft:
        g.moveLeft(value);
        break;
    case CtrlAttr::LabelTop:
        g.moveTop(value);
        break;
    case CtrlAttr::LabelWidth:
        g.setWidth(value);
        break;
    case CtrlAttr::LabelHeight:
        g.setHeight(value);
        break;
    default:
        return UIE_BAD_ATTRIBUTE_VALUE;
    }
    if (g == c.label->geometry()) {
        return 0;
    }
    c.label->setGeometry(g);
    if (attr == CtrlAttr::LabelWidth) {
        fitLabel(c);
    }
    return 0;
}

QString labelText(const Control& c);

// A button shows the text on itself. Another control shows it in its label, made visible. A
// control with no label gets the text only in its accessible name.
void setLabelText(Control& c, const QString& text) {
    if (labelText(c) == text && c.widget->accessibleName() == accessibleNameFor(c, text)) {
        return; // unchanged: no need to fit the font again
    }
    if (auto* b = qobject_cast<QPushButton*>(c.widget)) {
        b->setText(text);
        b->setAccessibleName(accessibleNameFor(c, text));
        fitLabel(c);
        return;
    }
    if (c.label != nullptr) {
        c.label->setText(text);
        c.label->show();
        fitLabel(c);
    }
    c.widget->setAccessibleName(accessibleNameFor(c, text));
}

// Visible and Dimmed apply to the label as well, and a nonzero value means visible or dimmed. The
// mode is applied on its first set even when it equals `mode`, because the widget has not yet been
// set up for it. FrameColor and LabelBgColor restyle only on change; CtrlColor restyles every
// time.
int setIntAttribute(Control& c, CtrlAttr attr, int value) {
    switch (attr) {
    case CtrlAttr::Visible:
        c.widget->setVisible(value != 0);
        if (c.label != nullptr) {
            c.label->setVisible(value != 0);
        }
        return 0;
    case CtrlAttr::Dimmed:
        c.widget->setEnabled(value == 0);
        if (c.label != nullptr) {
            c.label->setEnabled(value == 0);
        }
        return 0;
    case CtrlAttr::CtrlMode:
        if (c.mode != value || !c.modeApplied) {
            applyMode(c, value);
            c.modeApplied = true;
        }
        return 0;
    case CtrlAttr::Left:
    case CtrlAttr::Top:
    case CtrlAttr::Width:
    case CtrlAttr::Height:
        return setGeometry(c, attr, value);
    case CtrlAttr::LabelLeft:
    case CtrlAttr::LabelTop:
    case CtrlAttr::LabelWidth:
    case CtrlAttr::LabelHeight:
        return setLabelGeometry(c, attr, value);
    case CtrlAttr::FrameColor:
        if (c.frameColor != value) { // a new style sheet re-polishes the widget
            c.frameColor = value;
            applyStyle(c);
        }
        return 0;
    case CtrlAttr::LabelBgColor:
        if (c.labelBgColor == value) {
            return 0;
        }
        c.labelBgColor = value;
        if (c.label != nullptr) {
            // Dimmed labels stay legible on a coloured background.
            c.label->setStyleSheet(QString("QLabel { background: %1; padding-left: 3px; color: "
                                           "#1a1a1a; } QLabel:disabled { color: #6b5a32; }")
                                       .arg(rgbStyle(value)));
        }
        return 0;
    case CtrlAttr::CtrlColor:
        c.ctrlColor = value;
        if (c.kind == CtrlKind::Led) {
            applyLed(c, c.widget->property("ledValue").toInt() != 0);
        } else {
            applyStyle(c);
        }
        return 0;
    case CtrlAttr::MinValue:
    case CtrlAttr::MaxValue:
        // For an integer spin box the range lives in the Control. An unsigned-char control keeps
        // both ends within 0..255, and the maximum is raised to the minimum when needed, so a
        // minimum of 50 with a maximum of 20 gives 50..50. showNumber then checks the current
        // value against the new range.
        if (auto* s = qobject_cast<QSpinBox*>(c.widget)) {
            (attr == CtrlAttr::MinValue ? c.minimum : c.maximum) = value;
            if (c.dataType == VAL_UNSIGNED_CHAR) {
                c.minimum = std::clamp(c.minimum, 0, 255);
                c.maximum = std::clamp(c.maximum, 0, 255);
            }
            c.maximum = std::max(c.minimum, c.maximum);
            showNumber(c, s, s->value());
            return 0;
        }
        if (auto* d = qobject_cast<QDoubleSpinBox*>(c.widget)) {
            // Signals are blocked because QDoubleSpinBox clamps its value to a new limit, and that
            // change would otherwise raise a commit.
            const QSignalBlocker block(d);
            attr == CtrlAttr::MinValue ? d->setMinimum(value) : d->setMaximum(value);
            return 0;
        }
        return UIE_BAD_ATTRIBUTE_VALUE;
    case CtrlAttr::OutsideRange:
        // Flags the ring's last entry, so the entry holding the outside value is inserted last and
        // then flagged. An empty ring gives UIE_BAD_ATTRIBUTE_VALUE.
        if (auto* r = qobject_cast<QComboBox*>(c.widget); r != nullptr && r->count() > 0) {
            r->setItemData(r->count() - 1, value != 0, kOutsideRole);
            markRingSelection(c);
            return 0;
        }
        return UIE_BAD_ATTRIBUTE_VALUE;
    case CtrlAttr::TextBgColor: {
        QPalette pal = c.widget->palette();
        pal.setColor(QPalette::Base, toQColor(value));
        c.widget->setPalette(pal);
        return 0;
    }
    default:
        return UIE_BAD_ATTRIBUTE_VALUE;
    }
}

int getIntAttribute(const Control& c, CtrlAttr attr, int& value) {
    const QRect g = c.widget->geometry();
    switch (attr) {
    case CtrlAttr::Visible:
        // isVisibleTo the parent reports the control's own visibility, even while its panel is
        // hidden.
        value = c.widget->isVisibleTo(c.widget->parentWidget()) ? 1 : 0;
        return 0;
    case CtrlAttr::Dimmed:
        value = c.widget->isEnabled() ? 0 : 1;
        return 0;
    case CtrlAttr::CtrlMode:
        value = c.mode;
        return 0;
    case CtrlAttr::Left:
        value = g.left();
        return 0;
    case CtrlAttr::Top:
        value = g.top();
        return 0;
    case CtrlAttr::Width:
        value = g.width();
        return 0;
    case CtrlAttr::Height:
        value = g.height();
        return 0;
    case CtrlAttr::LabelLeft:
    case CtrlAttr::LabelTop:
    case CtrlAttr::LabelWidth:
    case CtrlAttr::LabelHeight: {
        if (c.label == nullptr) {
            return UIE_BAD_ATTRIBUTE_VALUE;
        }
        const QRect l = c.label->geometry();
        value = attr == CtrlAttr::LabelLeft    ? l.left()
                : attr == CtrlAttr::LabelTop   ? l.top()
                : attr == CtrlAttr::LabelWidth ? l.width()
                                               : l.height();
        return 0;
    }
    case CtrlAttr::FrameColor:
        value = c.frameColor;
        return 0;
    case CtrlAttr::LabelBgColor:
        value = c.labelBgColor;
        return 0;
    case CtrlAttr::CtrlColor:
        value = c.ctrlColor;
        return 0;
    case CtrlAttr::DataType:
        value = c.dataType;
        return 0;
    case CtrlAttr::OutsideRange:
        value = c.outside ? 1 : 0;
        return 0;
    case CtrlAttr::MinValue:
    case CtrlAttr::MaxValue:
        if (qobject_cast<QSpinBox*>(c.widget) != nullptr) {
            value = attr == CtrlAttr::MinValue ? c.minimum : c.maximum;
            return 0;
        }
        if (auto* d = qobject_cast<QDoubleSpinBox*>(c.widget)) {
            // A double spin box's limits are truncated toward zero, so 2.9 reads as 2.
            value = static_cast<int>(attr == CtrlAttr::MinValue ? d->minimum() : d->maximum());
            return 0;
        }
        return UIE_BAD_ATTRIBUTE_VALUE;
    default:
        return UIE_BAD_ATTRIBUTE_VALUE;
    }
}

QString labelText(const Control& c) {
    if (auto* b = qobject_cast<QPushButton*>(c.widget)) {
        return b->text();
    }
    return c.label != nullptr ? c.label->text() : QString();
}

// --- values ----------------------------------------------------------------

int selectRingValue(QComboBox* r, const QVariant& value) {
    for (int i = 0; i < r->count(); ++i) {
        if (r->itemData(i) == value) {
            const QSignalBlocker block(r);
            r->setCurrentIndex(i);
            return 0;
        }
    }
    return UIE_OUT_OF_RANGE;
}

// For an integer spin box the value is clamped to the data type's range before being cast, so
// 300.7 gives 255 in an unsigned-char control, while 12.9 truncates to 12. An LED is on for any
// nonzero value. A ring is matched by a double value when its data type is double, and otherwise
// by the truncated int.
int setNumber(Control& c, double value) {
    QWidget* w = c.widget;
    if (auto* s = qobject_cast<QSpinBox*>(w)) {
        const double low = c.dataType == VAL_UNSIGNED_CHAR ? 0 : INT_MIN;
        const double high = c.dataType == VAL_UNSIGNED_CHAR ? 255 : INT_MAX;
        showNumber(c, s, static_cast<int>(std::clamp(value, low, high)));
        return 0;
    }
    if (auto* d = qobject_cast<QDoubleSpinBox*>(w)) {
        const QSignalBlocker block(d);
        d->setValue(value);
        return 0;
    }
    if (auto* p = qobject_cast<QProgressBar*>(w)) {
        p->setValue(static_cast<int>(value));
        return 0;
    }
    if (c.kind == CtrlKind::Led) {
        applyLed(c, value != 0);
        return 0;
    }
    if (auto* r = qobject_cast<QComboBox*>(w)) {
        const int result = c.dataType == VAL_DOUBLE
                               ? selectRingValue(r, QVariant(value))
                               : selectRingValue(r, QVariant(static_cast<int>(value)));
        markRingSelection(c);
        return result;
    }
    return UIE_BAD_ATTRIBUTE_VALUE;
}

// A line edit is set with signals blocked and its modified flag cleared, so a later loss of focus
// does not commit the program's text. A text box gets the text appended with no newline added; it
// is scrolled to the end only if it already showed the end, so a user reading earlier lines stays
// where they are.
int setText(Control& c, const QString& text) {
    QWidget* w = c.widget;
    if (auto* l = qobject_cast<QLineEdit*>(w)) {
        const QSignalBlocker block(l);
        l->setText(text);
        l->setModified(false);
        return 0;
    }
    if (auto* t = qobject_cast<QPlainTextEdit*>(w)) {
        const bool atEnd = t->verticalScrollBar()->value() == t->verticalScrollBar()->maximum();
        QTextCursor cursor(t->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
        if (atEnd) {
            t->verticalScrollBar()->setValue(t->verticalScrollBar()->maximum());
        }
        return 0;
    }
    if (auto* r = qobject_cast<QComboBox*>(w)) {
        const int result = selectRingValue(r, QVariant(text));
        markRingSelection(c);
        return result;
    }
    if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setText(text);
        label->setAccessibleName(text);
        return 0;
    }
    if (auto* b = qobject_cast<QPushButton*>(w)) {
        b->setText(text);
        return 0;
    }
    return UIE_BAD_ATTRIBUTE_VALUE;
}

// A ring yields the value of its selected entry: an empty ring gives UIE_NO_LIST_ITEMS, and a
// value that is not numeric gives UIE_BAD_ATTRIBUTE_VALUE.
int getNumber(const Control& c, double& value) {
    QWidget* w = c.widget;
    if (auto* s = qobject_cast<QSpinBox*>(w)) {
        value = s->value();
        return 0;
    }
    if (auto* d = qobject_cast<QDoubleSpinBox*>(w)) {
        value = d->value();
        return 0;
    }
    if (auto* p = qobject_cast<QProgressBar*>(w)) {
        value = p->value();
        return 0;
    }
    if (c.kind == CtrlKind::Led) {
        value = w->property("ledValue").toInt();
        return 0;
    }
    if (auto* r = qobject_cast<QComboBox*>(w)) {
        if (r->currentIndex() < 0) {
            return UIE_NO_LIST_ITEMS;
        }
        bool ok = false;
        value = r->currentData().toDouble(&ok);
        return ok ? 0 : UIE_BAD_ATTRIBUTE_VALUE;
    }
    return UIE_BAD_ATTRIBUTE_VALUE;
}

// A ring yields the value of its selected entry, not its shown text: an entry shown as "Fast" with
// value "f" gives "f", and an integer ring gives its number as text, such as "2".
int getText(const Control& c, QString& text) {
    QWidget* w = c.widget;
    if (auto* l = qobject_cast<QLineEdit*>(w)) {
        text = l->text();
        return 0;
    }
    if (auto* t = qobject_cast<QPlainTextEdit*>(w)) {
        text = t->toPlainText();
        return 0;
    }
    if (auto* r = qobject_cast<QComboBox*>(w)) {
        if (r->currentIndex() < 0) {
            return UIE_NO_LIST_ITEMS;
        }
        text = r->currentData().toString();
        return 0;
    }
    if (auto* label = qobject_cast<QLabel*>(w)) {
        text = label->text();
        return 0;
    }
    if (auto* b = qobject_cast<QPushButton*>(w)) {
        text = b->text();
        return 0;
    }
    return UIE_BAD_ATTRIBUTE_VALUE;
}

// A missing panel gives UIE_BAD_PANEL_HANDLE, and a missing control or widget gives
// UIE_CONTROL_NOT_FOUND. The lambda runs through callOnGui.
template <class F> int withControl(int panel, int control, F&& f) {
    return callOnGui(
        [&]() -> int {
            Control* c = findControl(panel, control);
            if (c == nullptr || c->widget == nullptr) {
                return findPanel(panel) == nullptr ? UIE_BAD_PANEL_HANDLE : UIE_CONTROL_NOT_FOUND;
            }
            return f(*c);
        },
        UIE_NOT_INITIALISED);
}

// Setters from another thread are queued; their result is not waited for.
template <class F> int withControlAsync(int panel, int control, F f) {
    // On the GUI thread the call runs at once and returns its real result. From another thread `f`
    // is copied into the queued call and 0 is returned, so `f` must capture copies, never
    // references.
    if (onGuiThread()) {
        return withControl(panel, control, f);
    }
    return postToGui([panel, control, f]() mutable { return withControl(panel, control, f); });
}

// A text value is only accepted by a VAL_STRING ring, and a number only by another ring; a
// mismatch gives UIE_BAD_ATTRIBUTE_VALUE. A negative index appends. Signals are blocked because
// inserting into an empty ring selects the new entry.
int insertItem(int panel, int control, int index, std::string_view label, QVariant value,
               bool textValue) {
    const QString l = toQString(label);
    return withControlAsync(panel, control, [index, l, value, textValue](Control& c) {
        auto* r = qobject_cast<QComboBox*>(c.widget);
        if (r == nullptr) {
            return UIE_CONTROL_NOT_FOUND;
        }
        if (textValue != (c.dataType == VAL_STRING)) {
            return UIE_BAD_ATTRIBUTE_VALUE;
        }
        const QSignalBlocker block(r);
        r->insertItem(index < 0 ? r->count() : index, l, value);
        // The list may be wider than the closed ring, so long entries show whole.
        const int wanted = r->fontMetrics().horizontalAdvance(l) + 30;
        if (r->view()->minimumWidth() < wanted) {
            r->view()->setMinimumWidth(wanted);
        }
        return 0;
    });
}

} // namespace

// Every loaded panel keyed by handle. Pointers into a std::map stay valid until their own entry is
// erased.
std::map<int, Panel>& panels() {
    static std::map<int, Panel> p;
    return p;
}

Panel* findPanel(int handle) {
    auto it = panels().find(handle);
    return it == panels().end() ? nullptr : &it->second;
}

Control* findControl(int panel, int control) {
    Panel* p = findPanel(panel);
    if (p == nullptr) {
        return nullptr;
    }
    auto it = p->controls.find(control);
    return it == p->controls.end() ? nullptr : &it->second;
}

// A callback installed with InstallCtrlCallback takes precedence over the one named in the panel
// file. The name is looked up at each event, so it may be registered after the panel is loaded.
// The callback is copied out and the lock released before the call, so the callback may register
// callbacks or discard the panel. With no callback, 0 is returned.
int fireControlEvent(int panel, int control, int event, int eventData1, int eventData2) {
    CtrlCallback cb;
    {
        Control* c = findControl(panel, control);
        if (c == nullptr) {
            return UIE_CONTROL_NOT_FOUND;
        }
        if (c->callback) {
            cb = c->callback;
        } else if (!c->callbackName.empty()) {
            const std::lock_guard lock(registryMutex);
            auto it = registry().find(c->callbackName);
            if (it != registry().end()) {
                cb = it->second;
            }
        }
    }
    if (!cb) {
        return 0;
    }
    return cb(panel, control, event, nullptr, eventData1, eventData2);
}

// False before the application exists.
bool onGuiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

// Fails with UIE_NOT_INITIALISED when there is no application or it is shutting down. On the GUI
// thread `f` runs and its result is returned; from any other thread it is queued and 0 is
// returned.
int postToGui(std::function<int()> f) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QCoreApplication::closingDown()) {
        return UIE_NOT_INITIALISED;
    }
    if (onGuiThread()) {
        return f();
    }
    queueOnGui([f = std::move(f)]() { f(); });
    return 0;
}

QString toQString(std::string_view text) {
    // The explicit size is needed because a string_view need not end in a NUL.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toStdString(const QString& text) {
    return text.toUtf8().toStdString();
}

QColor toQColor(int rgb) {
    // Reads 0xRRGGBB: 0x336699 gives (51, 102, 153).
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

} // namespace uiplatform

using namespace uiplatform;

// --- Start and event loop ----------------------------------------------------

int InitUserInterface(int argc, char** argv) {
    // Boxes asked for below the user interface are shown as message popups.
    setPopupHandler(
        [](std::string_view title, std::string_view text) { MessagePopup(title, text); });
    // The popup handler is set again on every call. A second call after the application exists
    // creates nothing and returns 0.
    if (QCoreApplication::instance() != nullptr) {
        return 0;
    }
    // Static because QApplication keeps a reference to argc and the argv array for as long as it
    // lives; argv gets the terminating null that main's argv has.
    static int sArgc = 0;
    static std::vector<char*> sArgv;
    sArgc = argc;
    sArgv.assign(argv, argv + argc);
    sArgv.push_back(nullptr);
    auto* app = new QApplication(sArgc, sArgv.data());
    // The Fusion style is used when available; otherwise the platform default stays.
    if (QStyle* fusion = QStyleFactory::create("Fusion")) {
        QApplication::setStyle(fusion);
    }
    // The style caches what it draws under text keys that hold the palette's
    // identity; a widget with a style sheet gets a new palette at every paint,
    // so every paint adds a key, and this Qt keeps the memory of every text
    // key it was ever given, also after the pixmap was dropped (a few
    // megabytes per thousand reads and programmings). Drawing uncached costs
    // nothing noticeable for one window.
    QPixmapCache::setCacheLimit(0);
    QApplication::setApplicationName("DI Zavuverovera");
    QApplication::setOrganizationName("Tervik");
    // Shown in the title bar and the task bar; the desktop entry of the same
    // name gives it on Wayland, where windows do not carry their own icon.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/di-zavuverovera.png")));
    QGuiApplication::setDesktopFileName(QStringLiteral("di-zavuverovera"));
    // Closing the last window does not end the event loop; only QuitUserInterface does.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, []() { stopAllTimers(); });
    // Installed on the application, so it also covers rings loaded later.
    app->installEventFilter(new IndicatorRingFilter(app));
    installKeyboard(app);
    installAccessibility();
    return 0;
}

bool UserInterfaceReady() {
    return QCoreApplication::instance() != nullptr;
}

// Blocks until QuitUserInterface ends the loop, then stops all timers before returning exec's
// code.
int RunUserInterface() {
    if (QCoreApplication::instance() == nullptr) {
        return UIE_NOT_INITIALISED;
    }
    const int code = QApplication::exec();
    stopAllTimers();
    return code;
}

// From another thread the exit is queued and 0 is returned.
int QuitUserInterface(int code) {
    return postToGui([code]() {
        QCoreApplication::exit(code);
        return 0;
    });
}

void ProcessSystemEvents() {
    // Does nothing off the GUI thread. Posted events are sent first, so queued calls run as well.
    if (onGuiThread()) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// Always queues, even on the GUI thread, so `f` runs later from the event loop, never inside the
// caller.
int PostDeferredCall(std::function<void()> f) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QCoreApplication::closingDown()) {
        return UIE_NOT_INITIALISED;
    }
    queueOnGui(std::move(f));
    return 0;
}

bool IsUserInterfaceThread() {
    return onGuiThread();
}

void ProcessDrawEvents() {
    // User input is excluded, so the screen can repaint without clicks running callbacks inside
    // the caller.
    if (onGuiThread()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

// A name registered again replaces the previous callback.
void RegisterCallback(std::string_view name, CtrlCallback callback) {
    const std::lock_guard lock(registryMutex);
    registry()[std::string(name)] = std::move(callback);
}

// Replaces any callback the panel file names for this control.
int InstallCtrlCallback(int panel, int control, CtrlCallback callback) {
    return withControl(panel, control, [&callback](Control& c) {
        c.callback = std::move(callback);
        return 0;
    });
}

// --- Panels ------------------------------------------------------------------

int LoadPanel(int parent, std::string_view file, int resource) {
    // Copied because the lambda captures by reference.
    const std::string name(file);
    return callOnGui([&]() { return loadPanelOnGui(parent, name, resource); }, UIE_NOT_INITIALISED);
}

int DisplayPanel(int panel) {
    return callOnGui(
        [panel]() {
            Panel* p = findPanel(panel);
            if (p == nullptr) {
                return UIE_BAD_PANEL_HANDLE;
            }
            // raise brings the window to the front; it is not made active.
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
        // The modality is reset to non-modal before hiding, so the next showing starts non-modal.
        p->window->setWindowModality(Qt::NonModal);
        p->window->hide();
        return 0;
    });
}

// Child panels are discarded first, their handles collected beforehand because each recursive call
// erases from panels(). The window is taken before the record is erased, since `p` is no longer
// valid after erase.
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
        // Position moves the window; width and height fix the content's size, and the window
        // follows through its layout. Dimmed disables only the content, so the menu bar, which
        // sits in the layout and not in the content, stays usable.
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
    // The attribute is checked before anything is queued, so an error is reported even from
    // another thread.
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
                // Reported as 0xRRGGBB, without alpha.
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
                // The largest width among the window icon's sizes; 0 when there is no icon.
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
            // QPixmap picks the image format from the file's suffix; a failed save gives
            // UIE_SYSTEM.
            return p->window->grab().save(file) ? 0 : UIE_SYSTEM;
        },
        UIE_NOT_INITIALISED);
}

// --- Controls ----------------------------------------------------------------

int SetCtrlVal(int panel, int control, int value) {
    // The int goes through setNumber as a double, like every number.
    return withControlAsync(panel, control, [value](Control& c) { return setNumber(c, value); });
}

int SetCtrlVal(int panel, int control, unsigned char value) {
    return SetCtrlVal(panel, control, static_cast<int>(value));
}

int SetCtrlVal(int panel, int control, double value) {
    return withControlAsync(panel, control, [value](Control& c) { return setNumber(c, value); });
}

int SetCtrlVal(int panel, int control, std::string_view value) {
    const QString text = toQString(value);
    return withControlAsync(panel, control, [text](Control& c) { return setText(c, text); });
}

// A null pointer is treated as "".
int SetCtrlVal(int panel, int control, const char* value) {
    return SetCtrlVal(panel, control, std::string_view(value == nullptr ? "" : value));
}

int GetCtrlVal(int panel, int control, int& value) {
    // Truncates toward zero: 2.7 gives 2.
    return withControl(panel, control, [&value](Control& c) {
        double d = 0;
        const int r = getNumber(c, d);
        if (r == 0) {
            value = static_cast<int>(d);
        }
        return r;
    });
}

int GetCtrlVal(int panel, int control, unsigned char& value) {
    int v = 0;
    const int r = GetCtrlVal(panel, control, v);
    if (r == 0) {
        // The cast wraps modulo 256: 300 gives 44.
        value = static_cast<unsigned char>(v);
    }
    return r;
}

int GetCtrlVal(int panel, int control, double& value) {
    return withControl(panel, control, [&value](Control& c) { return getNumber(c, value); });
}

int GetCtrlVal(int panel, int control, std::string& value) {
    return withControl(panel, control, [&value](Control& c) {
        QString text;
        const int r = getText(c, text);
        if (r == 0) {
            value = toStdString(text);
        }
        return r;
    });
}

int ResetTextBox(int panel, int control, std::string_view text) {
    const QString t = toQString(text);
    // Replaces the whole text, whereas SetCtrlVal on a text box appends.
    return withControlAsync(panel, control, [t](Control& c) {
        auto* box = qobject_cast<QPlainTextEdit*>(c.widget);
        if (box == nullptr) {
            return UIE_CONTROL_NOT_FOUND;
        }
        box->setPlainText(t);
        return 0;
    });
}

int SetCtrlAttribute(int panel, int control, CtrlAttr attr, int value) {
    return withControlAsync(panel, control,
                            [attr, value](Control& c) { return setIntAttribute(c, attr, value); });
}

int SetCtrlAttribute(int panel, int control, CtrlAttr attr, std::string_view value) {
    // The attribute is checked before anything is queued, so a wrong one is reported from any
    // thread.
    if (attr != CtrlAttr::LabelText && attr != CtrlAttr::ToolTipText &&
        attr != CtrlAttr::AccessibleName) {
        return UIE_BAD_ATTRIBUTE_VALUE;
    }
    const QString text = toQString(value);
    return withControlAsync(panel, control, [attr, text](Control& c) {
        if (attr == CtrlAttr::AccessibleName) {
            setOwnAccessibleName(c, text, labelText(c));
        } else if (attr == CtrlAttr::ToolTipText) {
            c.widget->setToolTip(text);
        } else {
            setLabelText(c, text);
        }
        return 0;
    });
}

int GetCtrlAttribute(int panel, int control, CtrlAttr attr, int& value) {
    return withControl(panel, control,
                       [attr, &value](Control& c) { return getIntAttribute(c, attr, value); });
}

int GetCtrlAttribute(int panel, int control, CtrlAttr attr, std::string& value) {
    // LabelText reads a button's own text, or else the label's text.
    if (attr != CtrlAttr::LabelText && attr != CtrlAttr::ToolTipText &&
        attr != CtrlAttr::AccessibleName) {
        return UIE_BAD_ATTRIBUTE_VALUE;
    }
    return withControl(panel, control, [attr, &value](Control& c) {
        value = toStdString(attr == CtrlAttr::ToolTipText      ? c.widget->toolTip()
                            : attr == CtrlAttr::AccessibleName ? c.widget->accessibleName()
                                                               : labelText(c));
        return 0;
    });
}

// --- Rings -------------------------------------------------------------------

int ClearListCtrl(int panel, int control) {
    // Signals are blocked, so clearing raises no change events.
    return withControlAsync(panel, control, [](Control& c) {
        auto* r = qobject_cast<QComboBox*>(c.widget);
        if (r == nullptr) {
            return UIE_CONTROL_NOT_FOUND;
        }
        const QSignalBlocker block(r);
        r->clear();
        return 0;
    });
}

int InsertListItem(int panel, int control, int index, std::string_view label, int value) {
    return insertItem(panel, control, index, label, QVariant(value), false);
}

int InsertListItem(int panel, int control, int index, std::string_view label, unsigned char value) {
    return insertItem(panel, control, index, label, QVariant(static_cast<int>(value)), false);
}

int InsertListItem(int panel, int control, int index, std::string_view label,
                   std::string_view value) {
    return insertItem(panel, control, index, label, QVariant(toQString(value)), true);
}

int GetNumListItems(int panel, int control, int& count) {
    return withControl(panel, control, [&count](Control& c) {
        auto* r = qobject_cast<QComboBox*>(c.widget);
        if (r == nullptr) {
            return UIE_CONTROL_NOT_FOUND;
        }
        count = r->count();
        return 0;
    });
}

int GetLabelFromIndex(int panel, int control, int index, std::string& label) {
    return withControl(panel, control, [index, &label](Control& c) {
        auto* r = qobject_cast<QComboBox*>(c.widget);
        if (r == nullptr) {
            return UIE_CONTROL_NOT_FOUND;
        }
        // Returns the shown text, not the value; an index outside 0..count-1 gives
        // UIE_OUT_OF_RANGE.
        if (index < 0 || index >= r->count()) {
            return UIE_OUT_OF_RANGE;
        }
        label = toStdString(r->itemText(index));
        return 0;
    });
}

int GetCtrlIndex(int panel, int control, int& index) {
    return withControl(panel, control, [&index](Control& c) {
        auto* r = qobject_cast<QComboBox*>(c.widget);
        if (r == nullptr) {
            return UIE_CONTROL_NOT_FOUND;
        }
        // -1 when the ring is empty.
        index = r->currentIndex();
        return 0;
    });
}

int EnterCtrlVal(int panel, int control, int value) {
    // Unlike SetCtrlVal, signals are not blocked, so the change settles the range and commits as
    // if the user had entered it. Qt clamps the value to the spin box's current range.
    return withControl(panel, control, [value](Control& c) {
        auto* s = qobject_cast<QSpinBox*>(c.widget);
        if (s == nullptr) {
            return UIE_BAD_ATTRIBUTE_VALUE;
        }
        s->setValue(value);
        return 0;
    });
}

// noteUserCommit follows only EVENT_COMMIT; any other event is raised without it. CloseFilter
// commits a top-level panel's close control through here.
int CommitControl(int panel, int control, int event) {
    return callOnGui(
        [=]() {
            if (findControl(panel, control) == nullptr) {
                return UIE_CONTROL_NOT_FOUND;
            }
            const int r = fireControlEvent(panel, control, event);
            if (event == EVENT_COMMIT) {
                noteUserCommit(panel, control);
            }
            return r;
        },
        UIE_NOT_INITIALISED);
}
