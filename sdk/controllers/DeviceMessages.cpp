/*
 * Turns device report codes into English text and builds the fixed wording of failed-read
 * messages. DeviceMessageText looks its code up in a static table and fills in the report's
 * numbers, while both failed-read texts share one frame so that every read failure reads alike.
 */
#include "controllers/DeviceMessages.h"

#include <QString>

namespace lucor {

namespace {

// Pairs a device report code with its text, where %1 and %2 mark the places of the report's first
// and second numbers.
struct MessageText
{
    int code;
    const char* text;
};

constexpr MessageText MESSAGES[] = {
    {1, "Error: Internal SPI bus communication failed."},
    {2, "Error: Failed to identify lighthead."},
    {3, "Error: Wrong parameters."},
    {4, "Error: Temperature too high."},
    {5, "Error: Could not read temperature - temperature sensor failed."},
    {6, "Error: Digital to analog converter failed."},
    {7, "Error: Input voltage to low."},
    {8, "Error: Lighthead DID failed."},
    {1001, "Delay time on trigger input %1 limited because it exceeds minimum delay time allowed."},
    {1002, "Delay time on trigger input %1 limited because it exceeds maximum delay time allowed."},
    {1003, "On time on trigger input %1 limited because it exceeds minimum On time allowed."},
    {1004, "On time on trigger input %1 limited because it exceeds maximum On time allowed."},
    {1005, "Off time on trigger input %1 limited because it exceeds minimum Off time allowed."},
    {1006, "Off time on trigger input %1 limited because it exceeds maximum Off time allowed."},
    {1007, "Current on channel %1 limited because it exceeds maximum current allowed in continuous mode."},
    {1008, "Current on channel %1 limited because it exceeds maximum current allowed in pulse mode."},
    {1009, "Output voltage limited because it exceeds minimum output voltage."},
    {1010, "Output voltage limited because it exceeds maximum output voltage allowed in continuous mode."},
    {1011, "Output voltage limited because it exceeds maximum output voltage allowed in pulse mode."},
    {1012, "Current on channel %1 limited because currents sum exceeds maximum total current allowed."},
    {1013, "Output voltage limited because MOSFET dissipation on channel %1 exceeds maximum MOSFET dissipation "
           "allowed."},
    {1014, "Current on channel %1 limited because MOSFET dissipation exceeds maximum MOSFET dissipation allowed."},
    {1015, "Minimum offtime on trigger %1 limited because power supply dissipation exceeds maximum power supply "
           "dissipation allowed."},
    {1016, "Minimum offtime on trigger %1 limited because of MOSFET dissipation on channel %2."},
};

// Returned for any code the table lacks, including zero and any negative code.
constexpr const char* UNKNOWN_MESSAGE = "Empty message.";

} // namespace

std::string DeviceMessageText(int code, int number1, int number2)
{
    // Linear search over codes that are unique in the table. Both placeholders are replaced in
    // every text, and a text without %2 is left as it was by the second replace; code 1016 with 2
    // and 3 gives "...on trigger 2 limited because of MOSFET dissipation on channel 3."
    for (const MessageText& message : MESSAGES) {
        if (message.code == code) {
            QString text = QString::fromLatin1(message.text);
            text.replace(QLatin1String("%1"), QString::number(number1));
            text.replace(QLatin1String("%2"), QString::number(number2));
            return text.toStdString();
        }
    }
    return UNKNOWN_MESSAGE;
}

namespace {

// The one message of a read that failed, whatever the reason.
std::string FailedReadText(const std::string& why)
{
    return "Read failed: " + why + "; the controller's values were left as they were.";
}

} // namespace

// For example, command "RT" and tag "TH" give: Read failed: the reply to "RT" holds a damaged "TH"
// line; the controller's values were left as they were.
std::string DamagedReplyText(const std::string& command, const std::string& tag)
{
    return FailedReadText("the reply to \"" + command + "\" holds a damaged \"" + tag + "\" line");
}

std::string UnsettledReadText(const std::string& command)
{
    return FailedReadText("\"" + command + "\" was not sent, as the controller was still answering earlier exchanges");
}

} // namespace lucor
