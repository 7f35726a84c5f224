// On a real X server (1366x768) under a window manager: the signature
// editor, made wider than its form by the circuit pages of its lighthead,
// opens wholly on the screen, title bar included, from main windows
// anywhere; and a dialog that grows while it is shown stays on the screen.
#include "../client_signature/SignatureTestSupport.h"
#include "WindowFixture.h"
#include "main/DialogPlacement.h"
#include "main/WindowManagerRaces.h"

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ostream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace lucor::test {
namespace {

// Whether a window manager has said it runs (its check window on the root).
bool WindowManagerRuns()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr);
    bool runs = false;
    if (atom && atom->atom != XCB_ATOM_NONE) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_get_property_reply_t* property = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        runs = property && xcb_get_property_value_length(property) > 0;
        free(property);
    }
    free(atom);
    xcb_disconnect(connection);
    return runs;
}

// The window manager, started for the program's run and stopped after it.
class CWindowManager : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Now and then it ends at once, silently; it is started again.
        int status = 0;
        for (int attempt = 0; attempt < 3 && !WindowManagerRuns(); ++attempt) {
            m_pid = fork();
            if (m_pid == 0) {
                execl(LUCOR_WINDOW_MANAGER, LUCOR_WINDOW_MANAGER, static_cast<char*>(nullptr));
                _exit(127);
            }
            ASSERT_GT(m_pid, 0);
            QElapsedTimer clock;
            clock.start();
            while (!WindowManagerRuns() && clock.elapsed() < ScaledMs(5000)) {
                if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                    m_pid = -1;
                    break;
                }
                usleep(20000);
            }
        }
        ASSERT_TRUE(WindowManagerRuns()) << LUCOR_WINDOW_MANAGER << " did not start; it ended with status " << status;
    }
    void TearDown() override
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }

private:
    pid_t m_pid = -1;
};

const ::testing::Environment* const g_windowManager = ::testing::AddGlobalTestEnvironment(new CWindowManager);

// Shows a window and waits until it is on the screen. A window mapped while
// the manager is still starting can be left unmapped; it is shown again.
bool ShowExposed(QWidget& window)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        window.show();
        if (QTest::qWaitForWindowExposed(&window, ScaledMs(2000)))
            return true;
        window.hide();
    }
    return false;
}

QRect Available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

std::string Text(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// Where a window is as X has it: its client area and the window manager's
// frame around it (the ancestor just below the root), in root coordinates.
// Qt's own idea of the frame can lag behind the manager's reparenting.
struct XPlace
{
    QRect frame;
    QRect client;
    bool operator!=(const XPlace& other) const { return frame != other.frame || client != other.client; }
};

XPlace PlaceInX(const QWidget& window)
{
    XPlace place;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const auto id = static_cast<xcb_window_t>(window.winId());
    xcb_window_t top = id;
    xcb_window_t root = XCB_NONE;
    for (int depth = 0; depth < 16; ++depth) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, top), nullptr);
        if (!tree)
            break;
        root = tree->root;
        const xcb_window_t parent = tree->parent;
        free(tree);
        if (parent == root || parent == XCB_NONE)
            break;
        top = parent;
    }
    auto rootRect = [&](xcb_window_t w) {
        QRect rect;
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, w), nullptr);
        xcb_translate_coordinates_reply_t* t =
            xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, w, root, 0, 0), nullptr);
        if (g && t)
            rect = QRect(t->dst_x - g->border_width, t->dst_y - g->border_width, g->width + 2 * g->border_width,
                         g->height + 2 * g->border_width);
        free(g);
        free(t);
        return rect;
    };
    if (root != XCB_NONE) {
        place.frame = rootRect(top);
        place.client = rootRect(id);
    }
    xcb_disconnect(connection);
    return place;
}

// Waits until the window has kept its place and size for a while: the
// manager frames it, and its layout may still make it larger.
XPlace Settled(const QWidget& window)
{
    XPlace last = PlaceInX(window);
    QElapsedTimer still;
    still.start();
    QElapsedTimer clock;
    clock.start();
    while (still.elapsed() < 300 && clock.elapsed() < ScaledMs(3000)) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        const XPlace now = PlaceInX(window);
        if (now != last) {
            last = now;
            still.restart();
        }
    }
    return last;
}

// The size each native window had when it was about to be mapped.
class CMapWatch : public QObject
{
public:
    CMapWatch() { qApp->installEventFilter(this); }
    ~CMapWatch() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* window = qobject_cast<QWindow*>(watched)) {
                if (!mapped.contains(window))
                    mapped.insert(window, window->size());
            }
        }
        return false;
    }

    QHash<QWindow*, QSize> mapped;
};

// A lighthead whose circuits take every circuit page of its EEPROM.
constexpr int kFullCircuits = 12;

struct EditorCase
{
    const char* name;
    QPoint window; // the main window's frame, top left
    bool centred;  // the window leaves room to centre the editor over it
};

void PrintTo(const EditorCase& c, std::ostream* out)
{
    *out << c.name;
}

class SignatureEditorPlacement : public ::testing::TestWithParam<EditorCase>
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1366, 768));
        // As the program does: the manager's frames going is no error.
        QuietWindowManagerRaces();
        CEepromSignature image = ImageOf(Description(kFullCircuits));
        controller.Eeprom().lighthead = image;
        controller.Eeprom().signature = image;
        DescribeNetworkController(controller.State());
        window = std::make_unique<CLucorClient>();
        window->ListControllers({ILuController(controller.Handle())});
        window->m_controllersTree->setCurrentItem(window->m_controllersTree->topLevelItem(0));
        ASSERT_TRUE(ShowExposed(*window));
    }
    void TearDown() override { window.reset(); }

    CFakeEepromController controller; // outlives the window
    std::unique_ptr<CLucorClient> window;
};

TEST_P(SignatureEditorPlacement, OpensWhollyOnTheScreenWithItsCircuitPages)
{
    const QPoint corner = GetParam().window;
    window->move(corner);
    ASSERT_TRUE(WaitUntil([&] { return window->frameGeometry().topLeft() == corner; }))
        << Text(window->frameGeometry());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    CMapWatch watch;
    bool seen = false;
    int pages = 0;
    QRect placed;
    QRect inner;
    QSize mapped;
    OnNextModal([&](QWidget* modal) {
        auto* editor = qobject_cast<CDidDlg*>(modal);
        if (editor) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(editor));
            const XPlace settled = Settled(*editor);
            placed = settled.frame;
            inner = settled.client;
            pages = editor->m_circuitsTab->count();
            mapped = watch.mapped.value(editor->windowHandle());
        }
        seen = editor != nullptr;
        modal->close();
    });
    QTest::keyClick(window.get(), Qt::Key_F4);
    ASSERT_TRUE(WaitUntil([&] { return seen; }));
    EXPECT_EQ(pages, kFullCircuits);
    // Shown at the size its pages give it, not made larger once on the
    // screen.
    EXPECT_EQ(mapped, inner.size());
    // A frame above its client area: the title bar.
    EXPECT_LT(placed.top(), inner.top()) << "no title bar: " << Text(placed) << " around " << Text(inner);
    EXPECT_TRUE(Available().contains(placed)) << Text(placed) << " on " << Text(Available());
    // Centred at the size it is shown with, not at the form's.
    if (GetParam().centred) {
        const QRect under = PlaceInX(*window).frame;
        EXPECT_LE((placed.center() - under.center()).manhattanLength(), 4) << Text(placed) << " over " << Text(under);
    }
}

INSTANTIATE_TEST_SUITE_P(
    MainWindowAt, SignatureEditorPlacement,
    ::testing::Values(EditorCase{"RightEdgeAtTheScreensRight", QPoint(342, 40), false},
                      EditorCase{"MiddleRight", QPoint(701, 350), false},
                      EditorCase{"AboveLeft", QPoint(-399, -150), false}, EditorCase{"TopLeft", QPoint(0, 0), false},
                      EditorCase{"Centred", QPoint(171, 44), true},
                      EditorCase{"FarRightBelow", QPoint(1100, 600), false},
                      EditorCase{"FarLeft", QPoint(-900, 200), false}),
    [](const ::testing::TestParamInfo<EditorCase>& info) { return std::string(info.param.name); });

// A dialog placed at one size that its content makes larger while it is
// shown: it is moved back onto the screen, as far as it must and no further.
TEST(DialogGrowingWhileShown, StaysOnTheScreen)
{
    QuietWindowManagerRaces();
    QWidget parent;
    parent.setGeometry(700, 300, 600, 400);
    ASSERT_TRUE(ShowExposed(parent));
    QDialog dialog(&parent);
    dialog.resize(400, 300);
    PlaceOnParentScreen(dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QRect before = Settled(dialog).frame;
    ASSERT_TRUE(Available().contains(before)) << Text(before);

    dialog.setMinimumSize(900, 650);
    const QRect grown = Settled(dialog).frame;
    EXPECT_EQ(dialog.size(), QSize(900, 650));
    EXPECT_TRUE(Available().contains(grown)) << Text(grown) << " on " << Text(Available());
    // Moved only as far as the screen's edges ask.
    EXPECT_EQ(grown.right(), Available().right()) << Text(grown);
    EXPECT_EQ(grown.bottom(), Available().bottom()) << Text(grown);
}

} // namespace
} // namespace lucor::test
