#pragma once

#include <QValidator>

namespace lucor {

// Takes only what a lighthead's 8-bit text holds as typed: Latin-1 without
// the zero byte that ends such a text. Anything else would be stored as
// something other than the field shows.
class CDeviceTextValidator : public QValidator
{
    Q_OBJECT

public:
    explicit CDeviceTextValidator(QObject* parent = nullptr);

    State validate(QString& input, int& position) const override;
};

} // namespace lucor
