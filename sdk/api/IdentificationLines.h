#pragma once

// The identification lines ("V" lines) of a controller, as a network reply
// carries them in one datagram and a serial line sends them after "RV\r".

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <string_view>

namespace lucor {

// What the lines reported. Values of a line that did not come are 0 or empty;
// a later line with the same tag replaces the earlier one.
struct IdentificationRecord
{
    // "VV": vendor, model family, hardware and firmware version texts.
    bool hasVendorLine = false;
    QString vendor;
    QString family;
    QString hardwareVersion;
    QString firmwareVersion;
    // "VI": the MAC as received and its value, DHCP, address and mask.
    bool hasAddressLine = false;
    QString mac;
    uint64_t macValue = 0;
    bool dhcp = false;
    uint32_t address = 0;
    uint32_t mask = 0;
    // "VN", trimmed.
    QString name;
    // "VA".
    QString idCheckMode;
    // "VT": model text and the numbers of current outputs, voltage outputs and
    // trigger inputs.
    QString model;
    int currentOutputs = 0;
    int voltageOutputs = 0;
    int triggerInputs = 0;
    // "VL", in amperes and volts.
    double maxContinuousCurrent = 0.0;
    double maxPulseCurrent = 0.0;
    double minOutputVoltage = 0.0;
    double maxOutputVoltage = 0.0;
    // "VG": the group number as decimal text.
    bool hasGroup = false;
    QString group;
};

enum class IdentificationTag
{
    OTHER, // another tag, or too few fields
    VENDOR,
    ADDRESS,
    NAME,
    ID_CHECK_MODE,
    TYPE,
    LIMITS,
    GROUP,
    END // "V!"
};

// Takes one line (without its line end) into the record.
IdentificationTag TakeIdentificationLine(const QString& line, IdentificationRecord& record);

// Whether a datagram is an identification reply (at least four lines split
// at "\r", the first containing "VV#Norvake"; the text ends at the first NUL
// byte), told without copying it, so that junk costs no more than this look.
bool IsIdentificationReply(std::string_view datagram);

// The lines of a datagram that is an identification reply (at least four
// lines split at "\r", the first containing "VV#Norvake"; the text ends at the
// first NUL byte); empty for any other datagram.
QList<QByteArray> IdentificationReplyLines(const QByteArray& datagram);

// Takes every line of a reply into the record; false, and the record left as
// it was, when the datagram is no identification reply.
bool ReadIdentificationReply(const QByteArray& datagram, IdentificationRecord& record);
void TakeIdentificationReplyLines(const QList<QByteArray>& lines, IdentificationRecord& record);

// The MAC text that taking these lines would give the record (that of the
// last "VI" line with all its fields), without taking the others; empty when
// there is none.
QString IdentificationReplyMac(const QList<QByteArray>& lines);

// Whether a models text asks for the network controller family: "*", or a
// comma-separated list with the item "NWLUX" (case matters); spaces, tabs
// and line breaks do not count.
bool ModelsSelectNetworkFamily(const QString& models);

} // namespace lucor
