// Measuring what the windows show on their real widgets (ui/platform/probes.h).
#include "ui/platform/probes.h"

#include "ui/platform/qtbridge.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionSpinBox>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace uiplatform {
namespace {

// What a title bar keeps beside the title: the window's icon and its
// minimise, maximise and close buttons, with their margins.
constexpr int kTitleBarButtons = 110;
// QLineEdit and the spin boxes' editors leave this much on either side of their text.
constexpr int kEditorMargin = 2;

// The text a caption shows: "&&" is an ampersand, a single "&" marks the mnemonic.
QString shownCaption(const QString& caption) {
    // Each '&' is dropped and the character after it is kept, so "Fish && &Chips" becomes "Fish &
    // Chips"; a lone '&' at the very end has nothing after it and is kept as shown.
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size()) {
            ++i;
        }
        shown += caption[i];
    }
    return shown;
}

// Measures the text as a single line in the given font: the width is its horizontal advance and
// the height is one line of that font. The room is whatever the caller passes in.
ShownText oneLine(int control, const char* part, const QString& text, const QFont& font,
                  int haveWidth, int haveHeight) {
    const QFontMetrics fm(font);
    ShownText t;
    t.control = control;
    t.part = part;
    t.text = toStdString(text);
    t.needWidth = fm.horizontalAdvance(text);
    t.haveWidth = haveWidth;
    t.needHeight = fm.height();
    t.haveHeight = haveHeight;
    t.pointSize = font.pointSizeF();
    return t;
}

// The room is the label's contents rectangle less its margin and indent on both sides; a negative
// indent counts as none. The text goes through shownCaption so that a mnemonic '&' is not
// measured.
ShownText labelText(int control, const QLabel* label) {
    const QRect room = label->contentsRect();
    const int margin = label->margin() + std::max(label->indent(), 0);
    const int width = room.width() - 2 * margin;
    const QString text = shownCaption(label->text());
    if (!label->wordWrap()) {
        return oneLine(control, "label", text, label->font(), width, room.height());
    }
    // A wrapped label is measured within its own width and an unbounded height, so its need shows
    // up mostly as height. For example, text needing 250 px in a 100 px label wraps to three
    // lines, about three line heights tall.
    const QFontMetrics fm(label->font());
    const QRect need = fm.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, text);
    ShownText t = oneLine(control, "label", text, label->font(), width, room.height());
    t.needWidth = need.width();
    t.needHeight = need.height();
    return t;
}

// The style's edit-field rectangle leaves out the frame and the drop-down arrow. `field` gives the
// caller that rectangle's height as well.
int comboEditWidth(QComboBox* r, QRect& field) {
    QStyleOptionComboBox opt;
    opt.initFrom(r);
    opt.editable = r->isEditable();
    opt.frame = r->hasFrame();
    field = r->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, r);
    return field.width();
}

// isVisibleTo judges visibility relative to the window, so a panel that is not yet shown still
// reports its controls. Hidden controls and empty labels add nothing.
void addControlTexts(const Control& c, QWidget* window, std::vector<ShownText>& out) {
    QWidget* w = c.widget;
    if (w == nullptr || !w->isVisibleTo(window)) {
        return;
    }
    if (c.label != nullptr && c.label->isVisibleTo(window) && !c.label->text().isEmpty()) {
        out.push_back(labelText(c.id, c.label));
    }
    // The branches are tried in order, so a widget takes the first type it casts to. Only a
    // TextMsg control that matches none of them falls through to the last branch.
    if (auto* b = qobject_cast<QPushButton*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(b);
        const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        out.push_back(oneLine(c.id, "caption", shownCaption(b->text()), b->font(), room.width(),
                              room.height()));
    } else if (auto* r = qobject_cast<QComboBox*>(w)) {
        QRect field;
        const int width = comboEditWidth(r, field);
        // Every entry is measured against the same edit field, because choosing an entry puts it
        // there; only the current entry is tagged "value".
        for (int i = 0; i < r->count(); ++i) {
            out.push_back(oneLine(c.id, i == r->currentIndex() ? "value" : "entry", r->itemText(i),
                                  r->font(), width, field.height()));
        }
    } else if (auto* l = qobject_cast<QLineEdit*>(w)) {
        QStyleOptionFrame opt;
        opt.initFrom(l);
        // Giving the option the frame width lets SE_LineEditContents subtract the frame, and the
        // widget's own text margins are removed next.
        opt.lineWidth = l->hasFrame() ? l->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
        QRect room = l->style()->subElementRect(QStyle::SE_LineEditContents, &opt, l);
        room = room.marginsRemoved(l->textMargins());
        out.push_back(oneLine(c.id, "value", l->text(), l->font(), room.width() - 2 * kEditorMargin,
                              room.height()));
    } else if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) {
        QStyleOptionSpinBox opt;
        opt.initFrom(s);
        opt.buttonSymbols = s->buttonSymbols();
        opt.frame = s->hasFrame();
        opt.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField;
        // The arrows are included only when the spin box draws them, so the edit field loses room
        // to them only then.
        if (s->buttonSymbols() != QAbstractSpinBox::NoButtons) {
            opt.subControls |= QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
        }
        const QRect room =
            s->style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxEditField, s);
        out.push_back(oneLine(c.id, "value", s->text(), s->font(), room.width() - 2 * kEditorMargin,
                              room.height()));
    } else if (c.kind == CtrlKind::TextMsg) {
        if (auto* label = qobject_cast<QLabel*>(w); label != nullptr && !label->text().isEmpty()) {
            out.push_back(labelText(c.id, label));
        }
    }
}

// Drops the alpha byte and leaves 0xRRGGBB, the form the callers compare against, so pixels that
// differ only in alpha are counted as one colour.
QRgb rgbOf(QRgb pixel) {
    return pixel & 0xFFFFFF;
}

// Every channel must be within the tolerance; with tolerance 0 the colours must match exactly. For
// example, 0x808080 and 0x8A7F80 with tolerance 10 differ by 10, 1 and 0, so they are near.
bool near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace
} // namespace uiplatform

using namespace uiplatform;

// An unknown panel, like a failed callOnGui, gives an empty list.
std::vector<ShownText> PanelShownTexts(int panel) {
    return callOnGui(
        [panel]() {
            std::vector<ShownText> out;
            Panel* p = findPanel(panel);
            if (p == nullptr) {
                return out;
            }
            QWidget* window = p->window;
            // Polishing applies the style and fonts before measuring, so a window that was never
            // shown is measured as it will look.
            window->ensurePolished();
            for (const auto& [id, c] : p->controls) {
                addControlTexts(c, window, out);
            }
            // Title bars commonly set their title in the desktop's font, bold.
            QFont titleFont = QApplication::font();
            titleFont.setBold(true);
            out.push_back(oneLine(0, "title", window->windowTitle(), titleFont,
                                  p->content->width() - kTitleBarButtons,
                                  QFontMetrics(titleFont).height()));
            return out;
        },
        std::vector<ShownText>());
}

int RingHighlightColors(int panel, int control, int& text, int& background) {
    return callOnGui(
        [&]() {
            Control* c = findControl(panel, control);
            auto* r = c != nullptr ? qobject_cast<QComboBox*>(c->widget.data()) : nullptr;
            if (r == nullptr) {
                return UIE_CONTROL_NOT_FOUND;
            }
            // With no current entry there is no highlighted row to read.
            if (r->currentIndex() < 0) {
                return UIE_NO_LIST_ITEMS;
            }
            r->showPopup();
            // Processing events lets the list lay itself out and show before the row is grabbed.
            QCoreApplication::processEvents();
            QAbstractItemView* view = r->view();
            // The row's inside: its edges may carry a frame of the list's own.
            const QRect row =
                view->visualRect(view->model()->index(r->currentIndex(), 0)).adjusted(3, 2, -3, -2);
            const QImage image =
                view->viewport()->grab(row).toImage().convertToFormat(QImage::Format_RGB32);
            r->hidePopup();
            std::map<QRgb, int> counts;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    ++counts[rgbOf(image.pixel(x, y))];
                }
            }
            // The counts are empty when the grabbed row has no area, for example when the row is
            // smaller than the inset.
            if (counts.empty()) {
                return UIE_SYSTEM;
            }
            auto commonest = [](const auto& a, const auto& b) { return a.second < b.second; };
            // std::map keeps its keys sorted and max_element returns the first maximum, so a tie
            // goes to the lowest colour value.
            const QRgb back = std::max_element(counts.begin(), counts.end(), commonest)->first;
            // Colours within 48 of the background, such as anti-aliased edges, are dropped.
            // Example: 400 px of 0x3070C0, 20 of 0x4078C8 and 60 of 0xFFFFFF give a background of
            // 0x3070C0; 0x4078C8 differs by 16, 8 and 8 and is dropped, so the text is 0xFFFFFF.
            std::erase_if(counts, [back](const auto& e) { return near(e.first, back, 48); });
            const QRgb fore =
                counts.empty() ? back
                               : std::max_element(counts.begin(), counts.end(), commonest)->first;
            background = static_cast<int>(back);
            text = static_cast<int>(fore);
            return 0;
        },
        UIE_NOT_INITIALISED);
}

// The events are sent straight to the target and handled before sendEvent returns, not passed
// through the window system. The press carries the button among the buttons held and the release
// carries none.
int ClickControl(int panel, int control, bool onLabel, bool rightButton) {
    return callOnGui(
        [&]() {
            Control* c = findControl(panel, control);
            if (c == nullptr) {
                return UIE_CONTROL_NOT_FOUND;
            }
            QWidget* target = onLabel ? static_cast<QWidget*>(c->label.data()) : c->widget.data();
            if (target == nullptr) {
                // Asking for a label click on a control that has no label ends here.
                return UIE_BAD_ATTRIBUTE_VALUE;
            }
            const QPointF at = QRectF(target->rect()).center();
            const QPointF global = target->mapToGlobal(at);
            const Qt::MouseButton button = rightButton ? Qt::RightButton : Qt::LeftButton;
            QMouseEvent press(QEvent::MouseButtonPress, at, global, button, button, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, at, global, button, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(target, &press);
            QApplication::sendEvent(target, &release);
            return 0;
        },
        UIE_NOT_INITIALISED);
}

int CountShownPixels(int panel, int control, bool withLabel, int rgb, int tolerance, int& count) {
    return callOnGui(
        [&]() {
            Control* c = findControl(panel, control);
            Panel* p = findPanel(panel);
            if (c == nullptr || p == nullptr || c->widget == nullptr) {
                return UIE_CONTROL_NOT_FOUND;
            }
            QWidget* window = p->window;
            QWindow* handle = window->windowHandle();
            // A window that is not on any screen shows nothing, so the count is 0 and the call
            // still succeeds.
            if (handle == nullptr || handle->screen() == nullptr) {
                count = 0;
                return 0;
            }
            // What the screen holds of the window now: grabbing the screen does
            // not draw the window anew.
            const QImage shown = handle->screen()
                                     ->grabWindow(handle->winId())
                                     .toImage()
                                     .convertToFormat(QImage::Format_RGB32);
            QRect area(c->widget->mapTo(window, QPoint(0, 0)), c->widget->size());
            if (withLabel && c->label != nullptr) {
                // Joining the label adds the bounding rectangle of both, so any gap between label
                // and control is counted too.
                area |= QRect(c->label->mapTo(window, QPoint(0, 0)), c->label->size());
            }
            // Window coordinates are scaled to image pixels: at ratio 2, an area at (10,20) of
            // size 50x30 becomes pixels (20,40) of size 100x60.
            const qreal ratio = shown.devicePixelRatio();
            const QRect pixels(area.topLeft() * ratio, area.size() * ratio);
            const QRgb wanted = static_cast<QRgb>(rgb);
            count = 0;
            // QRect's right and bottom are inclusive, hence the <= bounds. valid() skips any part
            // that lies outside the grabbed image.
            for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
                for (int x = pixels.left(); x <= pixels.right(); ++x) {
                    if (shown.valid(x, y) && near(rgbOf(shown.pixel(x, y)), wanted, tolerance)) {
                        ++count;
                    }
                }
            }
            return 0;
        },
        UIE_NOT_INITIALISED);
}

int ControlLook(int panel, int control, int& background, bool& takesFocus) {
    return callOnGui(
        [&]() {
            Control* c = findControl(panel, control);
            if (c == nullptr || c->widget == nullptr) {
                return UIE_CONTROL_NOT_FOUND;
            }
            // grab() renders the widget afresh as it is now, unlike the screen capture in
            // CountShownPixels.
            const QImage image = c->widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
            std::map<QRgb, int> counts;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    ++counts[rgbOf(image.pixel(x, y))];
                }
            }
            if (counts.empty()) {
                return UIE_SYSTEM;
            }
            // As in RingHighlightColors, the commonest colour is taken as the background, and a
            // tie goes to the lowest colour value.
            background = static_cast<int>(
                std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                    return a.second < b.second;
                })->first);
            // Any focus policy other than NoFocus counts as taking focus.
            takesFocus = c->widget->focusPolicy() != Qt::NoFocus;
            return 0;
        },
        UIE_NOT_INITIALISED);
}
