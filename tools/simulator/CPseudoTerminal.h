#pragma once

// The pseudo-terminal pair behind a serial controller, and the link that
// makes it look like a serial device node (ttyUSB0 -> /dev/pts/N).

#include <QString>

namespace lucor::sim {

class CPseudoTerminal
{
public:
    CPseudoTerminal() = default;
    ~CPseudoTerminal();
    CPseudoTerminal(const CPseudoTerminal&) = delete;
    CPseudoTerminal& operator=(const CPseudoTerminal&) = delete;

    // Raw mode, non-blocking controller side. The terminal side stays open
    // here as well, so that the pair lives on while no program holds it.
    bool Open(QString* error);
    void Close();

    int ControllerFd() const { return m_controllerFd; }
    QString TerminalPath() const { return m_terminalPath; }

    // Drops what reached the terminal side and was not read there yet.
    void DropUnreadInput();

    // dir/nodeName -> the terminal; a stale link of that name is replaced.
    bool CreateLink(const QString& dir, const QString& nodeName, QString* error);
    QString LinkPath() const { return m_linkPath; }

    // The port name that the node name stands for: ttyS<k> is COM<k+1>,
    // ttyUSB<k> COM<k+33>, ttyACM<k> COM<k+65> (k 0 to 31); empty otherwise.
    static QString ComNameForNode(const QString& nodeName);

private:
    int m_controllerFd = -1;
    int m_terminalFd = -1;
    QString m_terminalPath;
    QString m_linkPath;
};

} // namespace lucor::sim
