/*
 * Opens a pseudo-terminal pair in raw 9600-baud mode and keeps both ends. The controller end is
 * non-blocking for the simulator; the terminal end is held so the pair survives while no program
 * has it open. CreateLink needs Open first, because the link points at the terminal path that Open
 * records. Close removes the link and both descriptors, and ComNameForNode maps serial node names
 * to COM port names.
 */
#include "simulator/CPseudoTerminal.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lucor::sim {

CPseudoTerminal::~CPseudoTerminal()
{
    Close();
}

void CPseudoTerminal::DropUnreadInput()
{
    if (m_terminalFd >= 0)
        tcflush(m_terminalFd, TCIFLUSH);
}

bool CPseudoTerminal::Open(QString* error)
{
    // Opening again first closes any earlier pair and removes its link.
    Close();
    char name[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    cfsetispeed(&raw, B9600);
    cfsetospeed(&raw, B9600);
    if (openpty(&m_controllerFd, &m_terminalFd, name, &raw, nullptr) != 0) {
        if (error)
            *error = QString("openpty: %1").arg(std::strerror(errno));
        // Resets both descriptors so that Close and DropUnreadInput skip them.
        m_controllerFd = m_terminalFd = -1;
        return false;
    }
    const int flags = fcntl(m_controllerFd, F_GETFL);
    fcntl(m_controllerFd, F_SETFL, flags | O_NONBLOCK);
    // Close-on-exec keeps child processes from inheriting either end.
    fcntl(m_controllerFd, F_SETFD, FD_CLOEXEC);
    fcntl(m_terminalFd, F_SETFD, FD_CLOEXEC);
    m_terminalPath = QString::fromLocal8Bit(name);
    return true;
}

void CPseudoTerminal::Close()
{
    if (!m_linkPath.isEmpty()) {
        ::unlink(QFile::encodeName(m_linkPath).constData());
        m_linkPath.clear();
    }
    if (m_controllerFd >= 0)
        ::close(m_controllerFd);
    if (m_terminalFd >= 0)
        ::close(m_terminalFd);
    m_controllerFd = m_terminalFd = -1;
    m_terminalPath.clear();
}

bool CPseudoTerminal::CreateLink(const QString& dir, const QString& nodeName, QString* error)
{
    const QString path = QDir(dir).filePath(nodeName);
    const QByteArray encoded = QFile::encodeName(path);
    const QFileInfo existing(path);
    // A symlink of that name is replaced; any other existing file is refused, never removed.
    if (existing.isSymLink()) {
        ::unlink(encoded.constData());
    } else if (existing.exists()) {
        if (error)
            *error = QString("%1 exists and is not a link").arg(path);
        return false;
    }
    if (::symlink(QFile::encodeName(m_terminalPath).constData(), encoded.constData()) != 0) {
        if (error)
            *error = QString("symlink %1: %2").arg(path, std::strerror(errno));
        return false;
    }
    m_linkPath = path;
    return true;
}

QString CPseudoTerminal::ComNameForNode(const QString& nodeName)
{
    // Leading zeros are refused and k may not exceed 31, e.g. ttyUSB2 gives COM35, ttyS31 gives
    // COM32, and ttyS32 gives an empty name.
    static const QRegularExpression pattern("^tty(S|USB|ACM)(0|[1-9][0-9]?)$");
    const QRegularExpressionMatch match = pattern.match(nodeName);
    if (!match.hasMatch())
        return QString();
    const int k = match.captured(2).toInt();
    if (k > 31)
        return QString();
    const QString kind = match.captured(1);
    const int first = kind == "S" ? 1 : (kind == "USB" ? 33 : 65);
    return QString("COM%1").arg(first + k);
}

} // namespace lucor::sim
