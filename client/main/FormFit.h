#pragma once

#include <QSize>
#include <QStringList>

class QPushButton;
class QWidget;

namespace lucor {

// A least size that a form gives a push button in pixels is a floor: where
// the button's text and icon need more room in the font and style it is
// shown in, the button's least size grows to that, so that no layout cuts
// its text. Below its size hint it may go, as far as its text allows.
void KeepButtonTextsWhole(QWidget& form);

// The size at which the button, as it is placed now, shows each of the
// texts whole beside its icon; never below least.
QSize SizeForTexts(QPushButton& button, const QStringList& texts, QSize least);

} // namespace lucor
