#include "main/FormFit.h"

#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace lucor {

namespace {

constexpr int kIconSpacing = 4; // the styles' room between icon and text

// What the button needs to draw this text whole as its label: the label
// itself and the frame its style draws around the contents.
QSize NeededSize(QPushButton& button, const QString& text)
{
    button.ensurePolished();
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = text;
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

    QSize label = button.fontMetrics().size(Qt::TextShowMnemonic, text);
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
        const QSize needed = NeededSize(*button, button->text());
        if (least.width() > 0)
            button->setMinimumWidth(qMax(least.width(), needed.width()));
        if (least.height() > 0)
            button->setMinimumHeight(qMax(least.height(), needed.height()));
    }
}

QSize SizeForTexts(QPushButton& button, const QStringList& texts, QSize least)
{
    for (const QString& text : texts)
        least = least.expandedTo(NeededSize(button, text));
    return least;
}

} // namespace lucor
