#include "main/FormFit.h"

#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace lucor {

namespace {

constexpr int kIconSpacing = 4; // the styles' room between icon and text

// What the button needs to draw its whole label: the label itself and the
// frame its style draws around the contents.
QSize NeededSize(const QPushButton& button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    if (button.autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    if (button.isDefault())
        option.features |= QStyleOptionButton::DefaultButton;
    if (button.isFlat())
        option.features |= QStyleOptionButton::Flat;
    option.rect = QRect(0, 0, 1000, 1000);
    const QRect contents = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);

    QSize label = button.fontMetrics().size(Qt::TextShowMnemonic, button.text());
    if (!button.icon().isNull()) {
        const QSize icon = button.icon().actualSize(button.iconSize());
        label = QSize(label.width() + icon.width() + kIconSpacing, qMax(label.height(), icon.height()));
    }
    return label + option.rect.size() - contents.size();
}

} // namespace

void KeepButtonTextsWhole(QWidget& form)
{
    for (QPushButton* button : form.findChildren<QPushButton*>()) {
        const QSize least = button->minimumSize();
        if (least.isNull() || button->text().isEmpty())
            continue; // its layout keeps its size hint, which holds its text
        button->ensurePolished();
        const QSize needed = NeededSize(*button);
        if (least.width() > 0)
            button->setMinimumWidth(qMax(least.width(), needed.width()));
        if (least.height() > 0)
            button->setMinimumHeight(qMax(least.height(), needed.height()));
    }
}

} // namespace lucor
