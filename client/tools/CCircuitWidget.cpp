/*
 * Builds the circuit page from its designer form and limits the description field to device text.
 */
#include "tools/CCircuitWidget.h"

#include "main/CDeviceTextValidator.h"

namespace lucor {

CCircuitWidget::CCircuitWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setupUi(this);
    m_description->setValidator(new CDeviceTextValidator(this));
}

} // namespace lucor
