#include "tools/CCircuitWidget.h"

namespace lucor {

CCircuitWidget::CCircuitWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setupUi(this);
}

} // namespace lucor
