#include "main/ExternalLink.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace lucor {

bool OpenExternalLink(const QUrl& address, QWidget* parent)
{
    if (QDesktopServices::openUrl(address))
        return true;
    QMessageBox::warning(parent, QStringLiteral("LucorClient"),
                         QCoreApplication::translate("ExternalLink", "No web browser could open %1.")
                             .arg(address.toString()));
    return false;
}

} // namespace lucor
