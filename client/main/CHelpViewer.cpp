#include "main/CHelpViewer.h"

#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>

#include <utility>

namespace lucor {

CHelpViewer::CHelpViewer(QString viewer, Starter start) : m_viewer(std::move(viewer)), m_start(std::move(start))
{
}

bool CHelpViewer::Open(const QString& file, QWidget* parent) const
{
    const QString program = QStandardPaths::findExecutable(m_viewer);
    if (program.isEmpty()) {
        QMessageBox::information(
            parent, QStringLiteral("LucorClient"),
            tr("No help viewer is installed: install %1 to read the help file\n%2").arg(m_viewer, file));
        return false;
    }
    return m_start(program, {file});
}

bool CHelpViewer::StartDetached(const QString& program, const QStringList& arguments)
{
    // What the viewer prints (its toolkit's warnings) is not the program's
    // to show: it goes nowhere rather than onto the program's terminal.
    QProcess viewer;
    viewer.setProgram(program);
    viewer.setArguments(arguments);
    viewer.setStandardInputFile(QProcess::nullDevice());
    viewer.setStandardOutputFile(QProcess::nullDevice());
    viewer.setStandardErrorFile(QProcess::nullDevice());
    return viewer.startDetached();
}

} // namespace lucor
