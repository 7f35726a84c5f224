#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace lucor {

// Opens the compiled HTML help in the desktop's CHM viewer, which runs on
// its own, apart from the program.
class CHelpViewer
{
    Q_DECLARE_TR_FUNCTIONS(CHelpViewer)

public:
    // Starts a program with its arguments; whether it started.
    using Starter = std::function<bool(const QString& program, const QStringList& arguments)>;

    // The viewer is looked up on the search path unless given with its
    // path; by default it is started as a detached process, without a shell,
    // with its input and outputs on the null device.
    explicit CHelpViewer(QString viewer = QStringLiteral("xchm"), Starter start = StartDetached);

    // Starts the viewer with the file as its only argument. When no viewer
    // is installed, says so to the user and starts nothing.
    bool Open(const QString& file, QWidget* parent) const;

    static bool StartDetached(const QString& program, const QStringList& arguments);

private:
    QString m_viewer;
    Starter m_start;
};

} // namespace lucor
