#include "main/ExternalLink.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace lucor {
namespace {

void ReportNotOpened(const QUrl& address, QWidget* parent)
{
    QMessageBox::warning(parent, QStringLiteral("LucorClient"),
                         QCoreApplication::translate("ExternalLink", "No web browser could open %1.")
                             .arg(address.toString()));
}

} // namespace

QProcess* OpenExternalLink(const QUrl& address, QWidget* parent)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        ReportNotOpened(address, parent);
        return nullptr;
    }
    // Not a child of the window: closing the program neither kills the
    // opener nor the browser that may run under it.
    auto* process = new QProcess;
    process->setProgram(opener);
    process->setArguments({address.toString(QUrl::FullyEncoded)});
    // The opener and the browsers it tries talk on their own terminal
    // streams; none of that belongs on the program's.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());

    // A box only over a window that is still there.
    const QPointer<QWidget> owner(parent);
    const bool owned = parent != nullptr;
    const auto fail = [address, owner, owned] {
        if (owner || !owned)
            ReportNotOpened(address, owner);
    };
    QObject::connect(process, &QProcess::errorOccurred, process, [process, fail](QProcess::ProcessError error) {
        // A crash also ends in finished().
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        fail();
    });
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
                     [process, fail](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (status != QProcess::NormalExit || exitCode != 0)
                             fail();
                     });
    process->start();
    return process;
}

} // namespace lucor
