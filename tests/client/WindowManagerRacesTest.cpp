// Which X errors the program keeps off its terminal: only the answer to a
// question about a window that is gone and was never the program's.
#include "main/WindowManagerRaces.h"

#include <QByteArray>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace lucor::test {
namespace {

// An X error or event as it arrives: 32 bytes.
QByteArray XMessage(uint8_t responseType, uint8_t errorCode, uint32_t resource, uint8_t majorCode)
{
    QByteArray bytes(32, '\0');
    bytes[0] = char(responseType);
    bytes[1] = char(errorCode);
    std::memcpy(bytes.data() + 4, &resource, sizeof resource);
    bytes[10] = char(majorCode);
    return bytes;
}

constexpr uint8_t kError = 0;
constexpr uint8_t kConfigureNotify = 22;
constexpr uint8_t kBadWindow = 3;
constexpr uint8_t kBadMatch = 8;
constexpr uint8_t kGetGeometry = 14;
constexpr uint8_t kTranslateCoordinates = 40;
constexpr uint32_t kForeignWindow = 0x20012f;

TEST(WindowManagerRaces, OnlyAGoneForeignWindowInATranslationIsQuiet)
{
    QuietWindowManagerRaces();
    // X answers BadWindow only about a window that is gone: one of the
    // program's own that it has destroyed is still its own.
    uint32_t ownId = 0;
    {
        QWidget own;
        own.show();
        ownId = static_cast<uint32_t>(own.windowHandle()->winId());
    }
    ASSERT_NE(ownId, kForeignWindow);

    struct Case
    {
        const char* what;
        QByteArray type;
        QByteArray message;
        bool quiet;
    };
    const QByteArray xcb("xcb_generic_event_t");
    const Case cases[] = {
        {"gone frame in a translation", xcb, XMessage(kError, kBadWindow, kForeignWindow, kTranslateCoordinates), true},
        {"gone own window in a translation", xcb, XMessage(kError, kBadWindow, ownId, kTranslateCoordinates), false},
        {"gone window in another request", xcb, XMessage(kError, kBadWindow, kForeignWindow, kGetGeometry), false},
        {"another error of a translation", xcb, XMessage(kError, kBadMatch, kForeignWindow, kTranslateCoordinates),
         false},
        {"an event, not an error", xcb, XMessage(kConfigureNotify, kBadWindow, kForeignWindow, kTranslateCoordinates),
         false},
        {"another platform's message", "windows_generic_MSG",
         XMessage(kError, kBadWindow, kForeignWindow, kTranslateCoordinates), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWindowManagerRace(c.type, c.message.constData()), c.quiet) << c.what;
    EXPECT_FALSE(IsWindowManagerRace(xcb, nullptr));
}

} // namespace
} // namespace lucor::test
