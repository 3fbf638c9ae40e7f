// The attributes of controls: visibility, dimming, mode, geometry, labels,
// colours, ranges, and fitting a label's font to its box.
#include "ui/platform/attributes_qt.h"
#include "ui/platform/accessibility.h"
#include "ui/platform/controls_qt.h"
#include "ui/platform/rings_qt.h"
#include "ui/platform/values_qt.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>

namespace uiplatform {

namespace {

// The background of a control whose value lies outside what its screen offers.
const QString kOutsideColor = "#ffd98a";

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

QString valueBackground(const Control& c) {
    if (c.outside) {
        return kOutsideColor;
    }
    return isIndicator(c) ? kReadOnlyColor : QString("white");
}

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
    if (c.kind == CtrlKind::Progress && c.ctrlColor >= 0) {
        style += QString("QProgressBar::chunk { background: %1; }").arg(rgbStyle(c.ctrlColor));
    }
    c.widget->setStyleSheet(style);
}

} // namespace

// A progress indicator carries its label centred above it; other controls to their left.
void placeProgressLabel(Control& c) {
    const QRect g = c.widget->geometry();
    c.label->setGeometry(g.left(), g.top() - 24, g.width(), 20);
}

void applyLed(Control& c, bool on) {
    const int onColor = c.ctrlColor >= 0 ? c.ctrlColor : 0x00C000;
    c.widget->setProperty("ledValue", on ? 1 : 0);
    c.widget->setStyleSheet(QString("QLabel { border-radius: %1px; border: 1px solid #404040; "
                                    "background: %2; }")
                                .arg(c.widget->height() / 2)
                                .arg(on ? rgbStyle(onColor) : QString("#305030")));
}

namespace {

// Spin boxes are coloured through their palette (a style sheet would
// flatten their arrows).
void applyNumericLook(Control& c) {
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

} // namespace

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

namespace {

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

// The smallest font a text is shrunk to: smaller is no longer readable at a
// glance. A text that does not fit at this size needs a wider box.
constexpr qreal kFontFloor = 8.0;

// Shrinks a widget's font until `text` fits its box, so that a long
// translation is shown whole rather than cut off: on one line, then (labels
// only) on two lines, never below the floor.
void fitFont(QWidget* w, const QString& text, QSize box, bool mayWrap) {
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

void fitLabel(Control& c) {
    if (auto* b = qobject_cast<QPushButton*>(c.widget)) {
        fitFont(b, b->text(), b->size() - QSize(12, 0), false);
    } else if (c.label != nullptr) {
        fitFont(c.label, c.label->text(), c.label->size() - QSize(6, 0), true);
    }
}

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
            const QSignalBlocker block(d);
            attr == CtrlAttr::MinValue ? d->setMinimum(value) : d->setMaximum(value);
            return 0;
        }
        return UIE_BAD_ATTRIBUTE_VALUE;
    case CtrlAttr::OutsideRange:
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

} // namespace

} // namespace uiplatform

using namespace uiplatform;

int SetCtrlAttribute(int panel, int control, CtrlAttr attr, int value) {
    return withControlAsync(panel, control,
                            [attr, value](Control& c) { return setIntAttribute(c, attr, value); });
}

int SetCtrlAttribute(int panel, int control, CtrlAttr attr, std::string_view value) {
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
