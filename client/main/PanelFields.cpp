/*
 * Builds the panels' read-only labels and integer fields with their tool tips and ranges. Ranges
 * are scaled by the same factor that ToField applies to values, so bounds and values share one
 * field unit.
 */
#include "main/PanelFields.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSpinBox>

namespace lucor {

QString PanelToolTip(const char* text)
{
    // Built once on the first call and reused; the styled opening tags are followed by the
    // translated text.
    static const QString prefix =
        QStringLiteral("<body style=\" font-family:'Arial'; font-size:10pt; font-weight:600; font-style:normal;\">\n"
                       "<p style=\" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; "
                       "-qt-block-indent:0; text-indent:0px; font-weight:400;\">");
    return prefix + QCoreApplication::translate("", text);
}

QString RangeHeader(const QString& pattern, double min, double max, double factor)
{
    // With factor 1000, min 0.001 and max 2.5, the pattern "%1 - %2" gives "1 - 2500".
    return pattern.arg(QString::number(min * factor, 'f', 0), QString::number(max * factor, 'f', 0));
}

QLabel* NewValueLabel(const QString& text, const char* toolTip, Qt::Alignment alignment)
{
    auto* label = new QLabel(text);
    // Values may come from the device: never interpret them as markup.
    label->setTextFormat(Qt::PlainText);
    // An empty alignment, the default, leaves the widget's own alignment in place.
    if (alignment)
        label->setAlignment(alignment);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setToolTip(PanelToolTip(toolTip));
    return label;
}

QSpinBox* NewFieldSpin(const char* toolTip, Qt::Alignment alignment)
{
    auto* spin = new QSpinBox;
    if (alignment)
        spin->setAlignment(alignment);
    spin->setToolTip(PanelToolTip(toolTip));
    return spin;
}

void SetFieldRange(QSpinBox* spin, double min, double max, double factor)
{
    // Both bounds go through ToField, so min 0.0016 at factor 1000 becomes 2.
    spin->setRange(ToField(min, factor), ToField(max, factor));
    spin->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

void SetEnabled(WidgetList widgets, bool enabled)
{
    for (QWidget* widget : widgets)
        widget->setEnabled(enabled);
}

} // namespace lucor
