// Push buttons at the least size a form allows them, in the program's own
// style: a pixel floor grows to what the text and the icon need, and a
// fixed size holds each of the button's texts, as the style draws them.
#include "FitChecks.h"
#include "main/FormFit.h"

#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

namespace lucor::test {
namespace {

QIcon SquareIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkBlue);
    return QIcon(pixmap);
}

std::string Described(const QPushButton& button)
{
    return '"' + button.text().toStdString() + '"' + (button.icon().isNull() ? "" : " with an icon") + " at " +
           std::to_string(button.width()) + " x " + std::to_string(button.height());
}

class FormFitTest : public ::testing::Test
{
protected:
    CProgramStyleScope style; // the buttons are built in the program's style
};

TEST_F(FormFitTest, AButtonAtItsFloorShowsItsTextWhole)
{
    struct Case
    {
        const char* text;
        bool icon;
        QSize floor; // as a form sets it; 0 leaves that side to the size hint
    };
    const Case cases[] = {
        {"Read", false, QSize(32, 23)},                // a floor below the text
        {"Read", true, QSize(32, 23)},                 // below the text and its icon
        {"Auto Detect", false, QSize(150, 0)},         // a width above the text, as the main window's
        {"Load Definition File", true, QSize(150, 0)}, // a width below the text and its icon
        {"&Save to File", true, QSize(0, 12)},         // a height only, below a mnemonic's text
    };
    for (const Case& c : cases) {
        QWidget form;
        auto* button = new QPushButton(QString::fromLatin1(c.text), &form);
        if (c.icon)
            button->setIcon(SquareIcon());
        button->setMinimumSize(c.floor);
        KeepButtonTextsWhole(form);
        const QSize least = button->minimumSize();
        EXPECT_EQ(least.expandedTo(c.floor), least) << c.text << ": a floor is never lowered";
        const QSize hint = button->sizeHint();
        button->resize(least.width() > 0 ? least.width() : hint.width(),
                       least.height() > 0 ? least.height() : hint.height());
        EXPECT_TRUE(ShowsTextWhole(*button)) << Described(*button);
    }
}

TEST_F(FormFitTest, AFixedSizeButtonShowsEachOfItsTextsWhole)
{
    const QStringList texts{"Fire", "Start", "Stop"};
    for (bool icon : {false, true}) {
        QPushButton button;
        if (icon)
            button.setIcon(SquareIcon());
        button.setFixedSize(SizeForTexts(button, texts, QSize(32, 23)));
        for (const QString& text : texts) {
            button.setText(text);
            EXPECT_TRUE(ShowsTextWhole(button)) << Described(button);
        }
    }
}

} // namespace
} // namespace lucor::test
