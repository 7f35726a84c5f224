#pragma once

// What the user can see of a window: controls that can be brought into view,
// and list cells that show their text whole.
#include "main/ProgramStyle.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QtMath>

#include <gtest/gtest.h>

#include <optional>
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

// The program's own style for as long as it lives, as the program sets it
// before its first window; the test program's style comes back afterwards.
// Made before the windows it measures, so that they are built in it.
class CProgramStyleScope
{
public:
    CProgramStyleScope() : m_previous(QApplication::style()->objectName()) { SetProgramStyle(); }
    ~CProgramStyleScope()
    {
        if (QStyle* previous = QStyleFactory::create(m_previous))
            QApplication::setStyle(previous);
    }
    CProgramStyleScope(const CProgramStyleScope&) = delete;
    CProgramStyleScope& operator=(const CProgramStyleScope&) = delete;

private:
    QString m_previous;
};

inline std::string Escaped(const QString& text)
{
    return QString(text).replace('\n', QStringLiteral("\\n")).replace('\t', QStringLiteral("\\t")).toStdString();
}

// The style option a button paints itself with, state and features as they
// are now.
template <typename Button>
class TPaintedOption : public Button
{
public:
    static QStyleOptionButton Of(const Button& button)
    {
        QStyleOptionButton option;
        (button.*&TPaintedOption::initStyleOption)(&option);
        return option;
    }
};

// How a button has its style draw its label: the option it paints itself
// with, the room the style gives the label and the element it draws.
struct ButtonLabel
{
    QStyleOptionButton option;
    QStyle::SubElement room;
    QStyle::ControlElement element;
};

inline std::optional<ButtonLabel> LabelOf(const QAbstractButton& button)
{
    if (const auto* box = qobject_cast<const QCheckBox*>(&button))
        return ButtonLabel{TPaintedOption<QCheckBox>::Of(*box), QStyle::SE_CheckBoxContents, QStyle::CE_CheckBoxLabel};
    if (const auto* radio = qobject_cast<const QRadioButton*>(&button))
        return ButtonLabel{TPaintedOption<QRadioButton>::Of(*radio), QStyle::SE_RadioButtonContents,
                           QStyle::CE_RadioButtonLabel};
    if (const auto* push = qobject_cast<const QPushButton*>(&button))
        return ButtonLabel{TPaintedOption<QPushButton>::Of(*push), QStyle::SE_PushButtonContents,
                           QStyle::CE_PushButtonLabel};
    return std::nullopt;
}

// The label as the button's style draws it into rect, on a clear canvas.
inline QImage DrawnLabel(const QAbstractButton& button, ButtonLabel label, const QRect& rect, const QSize& canvas)
{
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    label.option.rect = rect;
    QPainter painter(&image);
    painter.setFont(button.font()); // as the button's own painter starts
    button.style()->drawControl(label.element, &label.option, &painter, &button);
    return image;
}

// The smallest rectangle that holds every pixel drawn on the image.
inline QRect Ink(const QImage& image)
{
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            left = qMin(left, x);
            right = qMax(right, x);
            top = qMin(top, y);
            bottom = qMax(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// A button's label drawn whole, as its style lays it out and paints it:
// what the style draws in the room it gives the label lies inside that
// room, and it is all that the style draws of the label with room to spare
// (the room grown on every side by the button's size hint, which holds the
// label and the style's margins around it).
inline ::testing::AssertionResult ShowsTextWhole(const QAbstractButton& button)
{
    const std::optional<ButtonLabel> label = LabelOf(button);
    if (!label)
        return ::testing::AssertionFailure() << NameOf(button) << " is no kind of button whose label is checked";
    const QRect room = button.style()->subElementRect(label->room, &label->option, &button);
    const QImage shown = DrawnLabel(button, *label, room, button.size());
    const QSize spare = button.sizeHint();
    const QRect ample = room.translated(spare.width(), spare.height())
                            .adjusted(-spare.width(), -spare.height(), spare.width(), spare.height());
    const QImage whole = DrawnLabel(button, *label, ample, button.size() + 2 * spare);
    const QRect shownInk = Ink(shown);
    const QRect wholeInk = Ink(whole);
    if (room.contains(shownInk) && shown.copy(shownInk) == whole.copy(wholeInk))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << NameOf(button) << " \"" << Escaped(button.text()) << "\" is drawn "
                                         << wholeInk.width() << " x " << wholeInk.height()
                                         << " px whole; in its room of " << room.width() << " x " << room.height()
                                         << " px at x " << room.left() << " it shows " << shownInk.width() << " x "
                                         << shownInk.height() << " px at x " << shownInk.left();
}

// What a text needs on screen beside the room its widget gives it.
struct TextRoom
{
    QSize needed;
    QSize room;
};

// A label draws inside its frame, less its margin and, beside a frame, the
// indent of half an "x" on the side it is aligned to.
inline TextRoom RoomOf(const QLabel& label)
{
    QRect room = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    const QFontMetrics metrics(label.font());
    int indent = label.indent();
    if (indent < 0 && label.frameWidth() > 0)
        indent = metrics.horizontalAdvance(QLatin1Char('x')) / 2;
    if (indent > 0) {
        const Qt::Alignment align = QStyle::visualAlignment(label.layoutDirection(), label.alignment());
        if (align & Qt::AlignLeft)
            room.setLeft(room.left() + indent);
        if (align & Qt::AlignRight)
            room.setRight(room.right() - indent);
        if (align & Qt::AlignTop)
            room.setTop(room.top() + indent);
        if (align & Qt::AlignBottom)
            room.setBottom(room.bottom() - indent);
    }
    const bool rich = label.textFormat() == Qt::RichText ||
                      (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
    QSize needed;
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(label.font());
        document.setDocumentMargin(0);
        document.setHtml(label.text());
        needed = QSize(qCeil(document.idealWidth()), qCeil(document.size().height()));
    } else {
        needed = metrics.size(Qt::TextExpandTabs, label.text());
    }
    // A wrapping label is as wide as its layout lets it; only its height counts.
    if (label.wordWrap())
        needed = QSize(room.width(), label.heightForWidth(label.width()) - (label.height() - room.height()));
    return {needed, room.size()};
}

// The label's whole text drawn in the room its frame leaves it.
inline ::testing::AssertionResult ShowsTextWhole(const QLabel& widget)
{
    const TextRoom text = RoomOf(widget);
    if (text.needed.width() <= text.room.width() && text.needed.height() <= text.room.height())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << NameOf(widget) << " \"" << Escaped(widget.text()) << "\" needs "
                                         << text.needed.width() << " x " << text.needed.height() << " px, it has "
                                         << text.room.width() << " x " << text.room.height();
}

// Every button, check box and label the user sees now shows its whole text.
inline void ExpectEveryTextWhole(const QWidget& window, const std::string& where = std::string())
{
    for (const QWidget* control : ShownControls(window)) {
        if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
            if (!button->text().isEmpty()) {
                EXPECT_TRUE(ShowsTextWhole(*button)) << where;
            }
        } else if (const auto* label = qobject_cast<const QLabel*>(control)) {
            if (!label->text().isEmpty()) {
                EXPECT_TRUE(ShowsTextWhole(*label)) << where;
            }
        }
    }
}

} // namespace lucor::test
