#pragma once

// What the user can see of a window: controls that can be brought into view,
// and list cells that show their text whole.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// Readable sizes in failure messages.
inline void PrintTo(const QSize& size, std::ostream* out)
{
    *out << size.width() << " x " << size.height();
}

namespace lucor::test {

inline std::string NameOf(const QWidget& widget)
{
    const QString name = widget.objectName();
    return std::string(widget.metaObject()->className()) + (name.isEmpty() ? "" : " " + name.toStdString());
}

// A widget that the user reads or works, as opposed to the containers and
// the inner parts of other controls.
inline bool IsControl(const QWidget& widget)
{
    return qobject_cast<const QAbstractButton*>(&widget) || qobject_cast<const QComboBox*>(&widget) ||
           qobject_cast<const QAbstractSpinBox*>(&widget) || qobject_cast<const QLabel*>(&widget) ||
           qobject_cast<const QLineEdit*>(&widget) || qobject_cast<const QProgressBar*>(&widget) ||
           qobject_cast<const QAbstractItemView*>(&widget) || qobject_cast<const QTextEdit*>(&widget);
}

inline bool IsScrolled(const QWidget& widget)
{
    return qobject_cast<const QAbstractItemView*>(&widget) || qobject_cast<const QTextEdit*>(&widget);
}

// The scroll area whose content widget this is, if any.
inline const QScrollArea* ScrollAreaOf(const QWidget& content)
{
    const QWidget* viewport = content.parentWidget();
    const auto* area = viewport ? qobject_cast<const QScrollArea*>(viewport->parentWidget()) : nullptr;
    return area && area->widget() == &content ? area : nullptr;
}

// Whether the user can see the whole control inside the window, scrolling
// where a scroll area holds it: every parent holds it, and every scroll area
// on the way can show it whole (a list or browser, which scrolls itself,
// need only lie inside).
inline ::testing::AssertionResult InReach(const QWidget& control, const QWidget& window)
{
    QRect rect = control.geometry();
    const QWidget* child = &control;
    for (const QWidget* parent = control.parentWidget(); parent; parent = child->parentWidget()) {
        if (!parent->rect().contains(rect))
            return ::testing::AssertionFailure() << NameOf(control) << " lies outside " << NameOf(*parent);
        if (parent == &window)
            return ::testing::AssertionSuccess();
        if (const QScrollArea* area = ScrollAreaOf(*parent)) {
            const QSize view = area->viewport()->size();
            if (!IsScrolled(control) && (control.width() > view.width() || control.height() > view.height()))
                return ::testing::AssertionFailure()
                       << NameOf(control) << " (" << control.width() << " x " << control.height()
                       << ") does not fit the view of " << NameOf(*area) << " (" << view.width() << " x "
                       << view.height() << ")";
            child = area;
            rect = area->geometry();
            continue;
        }
        child = parent;
        rect.translate(parent->pos());
    }
    return ::testing::AssertionFailure() << NameOf(control) << " is not inside the window";
}

// The controls the user sees now: visible, and not the inner parts of
// another control or of the tab bar.
inline std::vector<const QWidget*> ShownControls(const QWidget& window)
{
    std::vector<const QWidget*> controls;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window) || !IsControl(*widget))
            continue;
        bool inner = false;
        for (const QWidget* up = widget->parentWidget(); up && up != &window; up = up->parentWidget())
            inner = inner || IsControl(*up) || qobject_cast<const QTabBar*>(up);
        if (!inner)
            controls.push_back(widget);
    }
    return controls;
}

// The cell's text drawn whole: the cell is as wide as the view's delegate
// asks for it (text, icon and margins), and wider than the text itself.
inline ::testing::AssertionResult ShowsWhole(const QAbstractItemView& view, const QModelIndex& index)
{
    const QString text = index.data().toString();
    const int cell = view.visualRect(index).width();
    const int needed = view.sizeHintForIndex(index).width();
    const int textWidth = QFontMetrics(view.font()).horizontalAdvance(text);
    if (cell >= needed && cell > textWidth)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << '"' << text.toStdString() << "\" needs " << needed << " px, its cell has "
                                         << cell;
}

// The cell lies in the view's visible width, without scrolling.
inline ::testing::AssertionResult InVisibleWidth(const QAbstractItemView& view, const QModelIndex& index)
{
    const QRect cell = view.visualRect(index);
    if (cell.left() >= 0 && cell.right() < view.viewport()->width())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << '"' << index.data().toString().toStdString() << "\" lies at " << cell.left()
                                         << " to " << cell.right() << ", the view shows 0 to "
                                         << view.viewport()->width() - 1;
}

// Every item of the combo box fits the box's text field, so none is cut
// when chosen.
inline ::testing::AssertionResult ShowsEveryItemWhole(const QComboBox& combo)
{
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = combo.isEditable();
    option.frame = combo.hasFrame();
    const int field =
        combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo).width();
    for (int item = 0; item < combo.count(); ++item) {
        const QString text = combo.itemText(item);
        const int textWidth = combo.fontMetrics().horizontalAdvance(text);
        if (textWidth > field)
            return ::testing::AssertionFailure()
                   << '"' << text.toStdString() << "\" needs " << textWidth << " px, the box shows " << field;
    }
    return ::testing::AssertionSuccess();
}

} // namespace lucor::test
