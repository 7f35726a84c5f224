#pragma once

#include "ui_CCircuitWidget.h"

#include <QWidget>

namespace lucor {

// The fields of one LED circuit record; the signature editor fills and reads
// them. The ranges of the fields are those the lighthead layout can store.
class CCircuitWidget : public QWidget, public Ui::ui_CCircuitWidget
{
    Q_OBJECT

public:
    explicit CCircuitWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
};

} // namespace lucor
