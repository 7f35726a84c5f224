// On a real X server: a modal dialog that hides while the pointer is over a
// window of another client, which that client destroys while Qt walks down
// to it, as a window manager destroys the dialog's frame. The program's
// terminal stays quiet; it is not quiet when the window that went was one
// of the program's own. Runs under xvfb-run with the xcb platform, inside a
// private network namespace (the terminal broadcasts).
#include "ClientTestSupport.h"
#include "main/CLucorClient.h"
#include "main/WindowManagerRaces.h"
#include "tools/CUdpDlg.h"

#include <QApplication>
#include <QDialog>
#include <QRegularExpression>
#include <QTest>

#include <xcb/xcb.h>

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// The other client: its window lies below the dialog; it goes away the
// moment Qt first names it in a translation.
struct CForeignClient
{
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_window_t window = 0;
    std::atomic<bool> armed{false};
    // The program's own connection, as its last translation named it.
    xcb_connection_t* program = nullptr;
    std::atomic<int> destroyed{0};

    void RoundTrip() const { free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); }
};

CForeignClient g_foreign;

} // namespace

// Qt's calls reach this definition first (the program exports it); it then
// hands them on to the library's own.
extern "C" xcb_translate_coordinates_cookie_t xcb_translate_coordinates_unchecked(xcb_connection_t* c,
                                                                                   xcb_window_t src,
                                                                                   xcb_window_t dst, int16_t x,
                                                                                   int16_t y)
{
    using Real = xcb_translate_coordinates_cookie_t (*)(xcb_connection_t*, xcb_window_t, xcb_window_t, int16_t,
                                                        int16_t);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "xcb_translate_coordinates_unchecked"));
    if (c != g_foreign.connection)
        g_foreign.program = c;
    if (g_foreign.armed && c != g_foreign.connection && dst == g_foreign.window) {
        g_foreign.armed = false;
        xcb_destroy_window(g_foreign.connection, g_foreign.window);
        g_foreign.RoundTrip();
        ++g_foreign.destroyed;
    }
    return real(c, src, dst, x, y);
}

namespace lucor::test {
namespace {

QStringList g_xcbErrors;
// While a case expects errors, they are collected but not printed: any X
// error on the terminal fails the program's run.
bool g_xcbErrorsExpected = false;

void CollectXcbErrors(QtMsgType, const QMessageLogContext&, const QString& message)
{
    const bool xcbError = message.contains(QLatin1String("XCB error"));
    if (xcbError)
        g_xcbErrors << message;
    if (!xcbError || !g_xcbErrorsExpected)
        fprintf(stderr, "%s\n", qPrintable(message));
}

// The program's own filter, the other client's window, and the X errors
// that reach the terminal.
class WindowManagerRaceXcb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        lucor::QuietWindowManagerRaces();
        g_xcbErrors.clear();
        g_foreign.destroyed = 0;
        g_foreign.connection = xcb_connect(nullptr, nullptr);
        ASSERT_EQ(xcb_connection_has_error(g_foreign.connection), 0);
        g_foreign.root = xcb_setup_roots_iterator(xcb_get_setup(g_foreign.connection)).data->root;
        m_previous = qInstallMessageHandler(CollectXcbErrors);
    }
    void TearDown() override
    {
        g_xcbErrorsExpected = false;
        qInstallMessageHandler(m_previous);
        g_foreign.armed = false;
        xcb_disconnect(g_foreign.connection);
        g_foreign.connection = nullptr;
    }

    // The other client's window, shown now over every window of the
    // program so far, and below those shown later.
    void ShowForeignWindow(const QRect& geometry)
    {
        g_foreign.window = xcb_generate_id(g_foreign.connection);
        const uint32_t overrideRedirect = 1;
        xcb_create_window(g_foreign.connection, XCB_COPY_FROM_PARENT, g_foreign.window, g_foreign.root,
                          int16_t(geometry.x()), int16_t(geometry.y()), uint16_t(geometry.width()),
                          uint16_t(geometry.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
        xcb_map_window(g_foreign.connection, g_foreign.window);
        g_foreign.RoundTrip();
    }
    // The pointer over the dialog, and the other window armed to go when
    // Qt names it.
    void PointAtAndArm(const QWidget& dialog)
    {
        const QPoint centre = dialog.frameGeometry().center();
        xcb_warp_pointer(g_foreign.connection, XCB_NONE, g_foreign.root, 0, 0, 0, 0, int16_t(centre.x()),
                         int16_t(centre.y()));
        g_foreign.RoundTrip();
        g_foreign.armed = true;
    }
    // Errors come back with the answers to later requests.
    static void LetErrorsArrive()
    {
        QWidget later;
        later.setGeometry(1300, 700, 20, 20);
        later.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&later));
        QTest::qWait(200);
    }
    void ExpectQuietAfterTheWalk()
    {
        EXPECT_EQ(g_foreign.destroyed, 1) << "Qt did not walk down to the other client's window";
        EXPECT_TRUE(g_xcbErrors.isEmpty()) << qPrintable(g_xcbErrors.join(QLatin1Char('\n')));
    }

private:
    QtMessageHandler m_previous = nullptr;
};

TEST_F(WindowManagerRaceXcb, HidingAModalDialogOverAWindowThatGoesMeanwhileStaysQuiet)
{
    ShowForeignWindow(QRect(100, 100, 500, 400));
    QDialog dialog;
    dialog.setModal(true);
    dialog.setGeometry(150, 150, 300, 200);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    PointAtAndArm(dialog);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    LetErrorsArrive();
    ExpectQuietAfterTheWalk();
}

// A window of the program's own that the program has destroyed is no
// window manager's: X's answer to a translation about it is the program's
// fault, and shows. Qt's own walk never names a window it knows, so the
// translation is asked on Qt's connection, taken from its walk as a modal
// dialog hides.
TEST_F(WindowManagerRaceXcb, AnErrorAboutAGoneWindowOfTheProgramsOwnIsPrinted)
{
    g_xcbErrorsExpected = true;
    QDialog dialog;
    dialog.setModal(true);
    dialog.setGeometry(150, 150, 300, 200);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    g_foreign.program = nullptr;
    QTest::keyClick(&dialog, Qt::Key_Escape);
    ASSERT_NE(g_foreign.program, nullptr) << "Qt did not walk the window tree";

    xcb_window_t gone = 0;
    {
        QWidget own;
        own.setGeometry(100, 100, 200, 200);
        own.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&own));
        gone = static_cast<xcb_window_t>(own.winId());
    }
    xcb_translate_coordinates_unchecked(g_foreign.program, g_foreign.root, gone, 0, 0);
    xcb_flush(g_foreign.program);
    LetErrorsArrive();
    ASSERT_EQ(g_xcbErrors.size(), 1) << qPrintable(g_xcbErrors.join(QLatin1Char('\n')));
    EXPECT_TRUE(g_xcbErrors[0].contains(QRegularExpression("BadWindow.*major code: 40")))
        << qPrintable(g_xcbErrors[0]);
}

// The terminal as F3 opens it, closed with Escape after a datagram.
TEST_F(WindowManagerRaceXcb, TerminalClosedWithEscapeAfterASendStaysQuiet)
{
    CLucorClient window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ShowForeignWindow(window.frameGeometry());

    bool sent = false;
    OnNextModal([&](QWidget* modal) {
        auto* terminal = qobject_cast<CUdpDlg*>(modal);
        if (!terminal) {
            modal->close();
            return;
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(terminal));
        terminal->m_message->setPlainText(QStringLiteral("Norvake#D"));
        QTest::mouseClick(terminal->m_sendButton, Qt::LeftButton);
        sent = true;
        PointAtAndArm(*terminal);
        QTest::keyClick(terminal, Qt::Key_Escape);
    });
    QTest::keyClick(&window, Qt::Key_F3);
    EXPECT_TRUE(sent);
    LetErrorsArrive();
    ExpectQuietAfterTheWalk();
}

} // namespace
} // namespace lucor::test
