/*
 * Converts between the text fields and codes of the controller protocol and the values of the
 * object model. Parsing rests on std::from_chars after skipping leading white space and a '+', so
 * no locale is read. The lenient readers take the leading number and fall back to 0, while the
 * strict checks demand that the whole field parse. Outgoing values are rounded or truncated and
 * clamped to 0 .. UINT_MAX.
 */
#include "controllers/WireValues.h"

#include "api/LucorDefs.h"

#include <QByteArray>

#include <charconv>
#include <climits>
#include <cmath>

namespace lucor {

namespace {

constexpr double WIRE_LIMIT = 4294967296.0; // 2^32, the first value a "%u" field cannot hold

bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Start of the number: after leading white space and a '+' sign, which
// from_chars does not take.
const char* NumberStart(const char* first, const char* last)
{
    while (first != last && IsCSpace(*first))
        ++first;
    // A '+' directly before '-' is left in place, so "+-5" fails to parse and reads as 0 rather
    // than -5.
    if (first != last && *first == '+' && first + 1 != last && *(first + 1) != '-')
        ++first;
    return first;
}

int IntFromText(const char* first, const char* last)
{
    first = NumberStart(first, last);
    long long value = 0;
    const std::from_chars_result result = std::from_chars(first, last, value);
    // When the text is too long for long long, its sign picks the bound, so
    // "-99999999999999999999" gives INT_MIN.
    if (result.ec == std::errc::result_out_of_range)
        return (first != last && *first == '-') ? INT_MIN : INT_MAX;
    if (result.ec != std::errc())
        return 0;
    // A value that fits long long but not int is clamped: "3000000000" gives INT_MAX.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

double DoubleFromText(const char* first, const char* last)
{
    first = NumberStart(first, last);
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(first, last, value, std::chars_format::general);
    // Out-of-range text such as "1e400" and the "inf" or "nan" spellings that from_chars accepts
    // all read as 0.
    if (result.ec != std::errc() || !std::isfinite(value))
        return 0.0;
    return value;
}

bool IsWholeInt(const char* first, const char* last)
{
    first = NumberStart(first, last);
    // The field is parsed as int, so "3000000000" is not a wire int even though WireInt saturates
    // it; trailing text such as "12x" also fails the end check.
    int value = 0;
    const std::from_chars_result result = std::from_chars(first, last, value);
    return result.ec == std::errc() && result.ptr == last;
}

bool IsWholeDouble(const char* first, const char* last)
{
    first = NumberStart(first, last);
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(first, last, value, std::chars_format::general);
    return result.ec == std::errc() && result.ptr == last && std::isfinite(value);
}

unsigned Saturate(double units)
{
    // Anything below one unit after rounding, negatives included, becomes 0.
    if (!(units >= 1.0)) // NaN as well
        return 0;
    if (units >= WIRE_LIMIT)
        return UINT_MAX;
    return static_cast<unsigned>(units);
}

} // namespace

int WireInt(const QString& field)
{
    const QByteArray bytes = field.toLatin1();
    return IntFromText(bytes.constData(), bytes.constData() + bytes.size());
}

double WireDouble(const QString& field)
{
    const QByteArray bytes = field.toLatin1();
    return DoubleFromText(bytes.constData(), bytes.constData() + bytes.size());
}

double LeadingNumber(const std::string& text)
{
    return DoubleFromText(text.data(), text.data() + text.size());
}

bool IsWireInt(const QString& field)
{
    const QByteArray bytes = field.toLatin1();
    return IsWholeInt(bytes.constData(), bytes.constData() + bytes.size());
}

bool IsWireDouble(const QString& field)
{
    const QByteArray bytes = field.toLatin1();
    return IsWholeDouble(bytes.constData(), bytes.constData() + bytes.size());
}

unsigned ToWireUnits(double value, double unit)
{
    // Adding 0.5 before truncation rounds half upward: a quotient of 2.5 units becomes 3.0 and
    // then 3, while 2.4 becomes 2.9 and then 2.
    return Saturate(value / unit + 0.5);
}

unsigned ToWireVolts(double volts)
{
    return Saturate(volts);
}

// Device codes 1 to 5, in order.
constexpr int CODED_MODES[] = {RUNNING_MODE_EXTERNAL_TRIGGER, RUNNING_MODE_CONTINUOUS, RUNNING_MODE_SOFTWARE_TRIGGER,
                               RUNNING_MODE_EXTERNAL_SWITCH, RUNNING_MODE_INTERNAL_TRIGGER};
constexpr int CODED_MODE_COUNT = sizeof CODED_MODES / sizeof CODED_MODES[0];

unsigned RunningModeToCode(int mode)
{
    for (int code = 1; code <= CODED_MODE_COUNT; ++code) {
        if (CODED_MODES[code - 1] == mode)
            return static_cast<unsigned>(code);
    }
    return 0;
}

int CodeToRunningMode(int code)
{
    // Only the low byte is read: 0x102 has low byte 2 and gives the second mode, continuous, while
    // 0 or 6 and above give off.
    const int low = code & 0xFF;
    return (low >= 1 && low <= CODED_MODE_COUNT) ? CODED_MODES[low - 1] : RUNNING_MODE_OFF;
}

unsigned TriggerEdgeToCode(int edge)
{
    // Any edge other than 2 sends code 0.
    return edge == 2 ? 1u : 0u;
}

int CodeToTriggerEdge(int code)
{
    return (code & 0xFF) != 0 ? 2 : 1;
}

} // namespace lucor
