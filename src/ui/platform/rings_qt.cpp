// Rings (list controls): their entries, the selected value, entries outside
// what a screen offers, and indicator rings that do not drop down.
#include "ui/platform/rings_qt.h"
#include "ui/platform/attributes_qt.h"
#include "ui/platform/controls_qt.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QMouseEvent>
#include <QSignalBlocker>

namespace uiplatform {

// A ring is marked while its selected entry is one the screen does not offer.
void markRingSelection(Control& c) {
    // An empty ring or one with no selection (index -1) is never marked. Otherwise the flag is the
    // kOutsideRole data of the selected entry. Widgets that are not combo boxes are left alone.
    if (auto* r = qobject_cast<QComboBox*>(c.widget)) {
        setOutside(c, r->currentIndex() >= 0 && r->currentData(kOutsideRole).toBool());
    }
}

namespace {

bool ringBlocksPopup(QComboBox* r) {
    // The widget's "indicator" property decides. A ring without that property reads as false and
    // opens normally.
    return r->property("indicator").toBool();
}

} // namespace

bool IndicatorRingFilter::eventFilter(QObject* watched, QEvent* event) {
    auto* r = qobject_cast<QComboBox*>(watched);
    // Returning true swallows the event. Objects that are not rings, and rings not marked as
    // indicators, receive every event.
    if (r == nullptr || !ringBlocksPopup(r)) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Only the left button is swallowed, so presses of other buttons, such as a right click,
        // still reach the ring.
        return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    case QEvent::MouseButtonDblClick:
    // Keys and the wheel would change the selection without opening the list, so they are
    // swallowed too.
    case QEvent::KeyPress:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

int selectRingValue(QComboBox* r, const QVariant& value) {
    // The first entry whose data equals value wins. The comparison is between QVariants, so an int
    // never matches a string entry. Signals are blocked so that no change signal or commit
    // follows. With no match, the selection stays as it was.
    for (int i = 0; i < r->count(); ++i) {
        if (r->itemData(i) == value) {
            const QSignalBlocker block(r);
            r->setCurrentIndex(i);
            return 0;
        }
    }
    return UIE_OUT_OF_RANGE;
}

namespace {

int insertItem(int panel, int control, int index, std::string_view label, QVariant value,
               bool textValue) {
    // The label is converted before the call is handed on, so the lambda holds its own copy.
    const QString l = toQString(label);
    return withControlAsync(panel, control, [index, l, value, textValue](Control& c) {
        auto* r = qobject_cast<QComboBox*>(c.widget);
        if (r == nullptr) {
            return UIE_CONTROL_NOT_FOUND;
        }
        // A string value is accepted only by a VAL_STRING ring, and a numeric value only by a ring
        // of any other data type.
        if (textValue != (c.dataType == VAL_STRING)) {
            return UIE_BAD_ATTRIBUTE_VALUE;
        }
        // Signals are blocked because inserting into an empty combo box makes the new entry
        // current, which would otherwise signal a change.
        const QSignalBlocker block(r);
        // Any negative index appends. Qt also appends when the index is at or past the count.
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

} // namespace uiplatform

using namespace uiplatform;

int ClearListCtrl(int panel, int control) {
    return withControlAsync(panel, control, [](Control& c) {
        auto* r = qobject_cast<QComboBox*>(c.widget);
        if (r == nullptr) {
            return UIE_CONTROL_NOT_FOUND;
        }
        const QSignalBlocker block(r);
        // Clearing leaves no entry current, so GetCtrlIndex then returns -1. No change signal is
        // sent.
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
        // Only indexes 0 to count - 1 are valid.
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
        // The index is -1 when the ring is empty or nothing is selected.
        index = r->currentIndex();
        return 0;
    });
}
