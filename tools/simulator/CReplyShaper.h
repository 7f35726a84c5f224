#pragma once

// Turns a device's answer lines into the bytes and datagrams that leave it,
// bent by the fault switches that change their shape.

#include "simulator/SimConfig.h"

#include <QByteArray>
#include <QList>

namespace lucor::sim {

class CReplyShaper
{
public:
    // The lines of one answer on a byte stream, each with its line end;
    // replacedEnd, when given, receives where the first replaced line ends
    // in them (-1: none replaced).
    QByteArray StreamBytes(const QList<QByteArray>& lines, const ControllerFaults& faults,
                           int* replacedEnd = nullptr);
    // The lines of one answer as datagrams: the answer itself, preceded by
    // what the faults add.
    QList<QByteArray> Datagrams(const QList<QByteArray>& lines, const ControllerFaults& faults);
    // Lines of an endless flood ("TX#n"), with their line ends.
    QByteArray FloodLines(int count, const ControllerFaults& faults);
    // Random bytes, the same sequence on every run.
    QByteArray NoiseBytes(qint64 count);

private:
    static QByteArray Shape(const QByteArray& line, const ControllerFaults& faults);
    static QByteArray LineEnd(const ControllerFaults& faults);
    QByteArray NextGarbage();

    int m_garbageIndex = 0;
    quint64 m_floodCount = 0;
    quint32 m_noiseState = 0x2545F491u;
};

} // namespace lucor::sim
