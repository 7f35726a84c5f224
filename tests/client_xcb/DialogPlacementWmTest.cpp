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

#include <cstdlib>
#include <ostream>
#include <string>
#include <tuple>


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

// The window manager frames every window of the run: tools/scripts/x-server-run
// starts it, and the program only checks that it has taken the screen.
class CWindowManager : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(WindowManagerRuns()) << "no window manager runs on the display; start the program under "
                                            "tools/scripts/x-server-run --window-manager openbox";
    }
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

// Waits until the manager has framed the window and X holds it where the
// program last asked: shown, inside a frame of the manager's, with the
// client area and the frame that Qt's platform window has for it (the
// widget's own frame geometry can lag behind), so that no move or resize
// of the program's or the manager's is still on its way. Fails the test
// when that does not come.
XPlace Settled(const QWidget& window, bool framed = true)
{
    XPlace now;
    const bool settled = WaitUntil(
        [&] {
            now = PlaceInX(window);
            return window.windowHandle() && window.windowHandle()->isExposed() && (now.frame != now.client || !framed) &&
                   now.client == window.geometry() && now.frame == window.windowHandle()->frameGeometry();
        },
        5000);
    EXPECT_TRUE(settled) << "X has " << Text(now.frame) << " around " << Text(now.client) << ", Qt "
                         << Text(window.windowHandle() ? window.windowHandle()->frameGeometry() : QRect())
                         << " around " << Text(window.geometry());
    return now;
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

// Main windows anywhere, and lightheads of one circuit, of the four of the
// simulator's network controller, and of as many as the EEPROM holds: the
// editor's width and height come from its circuit pages.
using EditorParam = std::tuple<EditorCase, int>;

class SignatureEditorPlacement : public ::testing::TestWithParam<EditorParam>
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1366, 768));
        // As the program does: the manager's frames going is no error.
        QuietWindowManagerRaces();
        CEepromSignature image = ImageOf(Description(Circuits()));
        controller.Eeprom().lighthead = image;
        controller.Eeprom().signature = image;
        DescribeNetworkController(controller.State());
        window = std::make_unique<CLucorClient>();
        window->ListControllers({ILuController(controller.Handle())});
        window->m_controllersTree->setCurrentItem(window->m_controllersTree->topLevelItem(0));
        ASSERT_TRUE(ShowExposed(*window));
    }
    void TearDown() override { window.reset(); }

    static const EditorCase& Where() { return std::get<0>(GetParam()); }
    static int Circuits() { return std::get<1>(GetParam()); }

    CFakeEepromController controller; // outlives the window
    std::unique_ptr<CLucorClient> window;
};

TEST_P(SignatureEditorPlacement, OpensWhollyOnTheScreenWithItsCircuitPages)
{
    const QPoint corner = Where().window;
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
            XPlace settled = Settled(*editor);
            // Centred once the manager's frame is known: the first place
            // X shows may still be the one asked for before it.
            if (Where().centred) {
                WaitUntil([&] {
                    settled = PlaceInX(*editor);
                    return (settled.frame.center() - PlaceInX(*window).frame.center()).manhattanLength() <= 4;
                });
            }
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
    EXPECT_EQ(pages, Circuits());
    // Shown at the size its pages give it, not made larger once on the
    // screen.
    EXPECT_EQ(mapped, inner.size());
    // A frame above its client area: the title bar.
    EXPECT_LT(placed.top(), inner.top()) << "no title bar: " << Text(placed) << " around " << Text(inner);
    EXPECT_TRUE(Available().contains(placed)) << Text(placed) << " on " << Text(Available());
    // Centred at the size it is shown with, not at the form's.
    if (Where().centred) {
        const QRect under = PlaceInX(*window).frame;
        EXPECT_LE((placed.center() - under.center()).manhattanLength(), 4) << Text(placed) << " over " << Text(under);
    }
}

INSTANTIATE_TEST_SUITE_P(
    MainWindowAt, SignatureEditorPlacement,
    ::testing::Combine(
        ::testing::Values(EditorCase{"RightEdgeAtTheScreensRight", QPoint(342, 40), false},
                          EditorCase{"MiddleRight", QPoint(701, 350), false},
                          EditorCase{"AboveLeft", QPoint(-399, -150), false}, EditorCase{"TopLeft", QPoint(0, 0), false},
                          EditorCase{"Centred", QPoint(171, 44), true},
                          EditorCase{"FarRightBelow", QPoint(1100, 600), false},
                          EditorCase{"BottomRight", QPoint(1366 - 200, 768 - 100), false},
                          EditorCase{"BottomLeft", QPoint(0, 768 - 100), false},
                          EditorCase{"TopRight", QPoint(1366 - 200, 0), false},
                          EditorCase{"FarLeft", QPoint(-900, 200), false}),
        ::testing::Values(1, 4, 12)),
    [](const ::testing::TestParamInfo<EditorParam>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param)) + "Circuits";
    });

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

// A dialog as large as the screen takes with the frame the manager draws
// around it, whose frame cannot be told from its parent's before it is
// shown: a parent without a frame, one whose frame the manager has trimmed
// (maximized), none at all. It is placed by its own frame once that is
// known, and so lies wholly on the screen.
enum class ParentKind
{
    None,
    Frameless,
    Maximized
};

struct FrameCase
{
    const char* name;
    ParentKind parent;
};

void PrintTo(const FrameCase& c, std::ostream* out)
{
    *out << c.name;
}

class DialogFrame : public ::testing::TestWithParam<FrameCase>
{
};

TEST_P(DialogFrame, PlacedByTheFrameTheManagerDraws)
{
    QuietWindowManagerRaces();
    QWidget parent(nullptr, GetParam().parent == ParentKind::Frameless ? Qt::FramelessWindowHint : Qt::Widget);
    parent.resize(600, 400);
    if (GetParam().parent == ParentKind::Maximized)
        parent.setWindowState(Qt::WindowMaximized);
    if (GetParam().parent != ParentKind::None) {
        ASSERT_TRUE(ShowExposed(parent));
        Settled(parent, GetParam().parent != ParentKind::Frameless);
    }
    // The frame a dialog gets here, from a dialog shown before.
    QMargins frame;
    {
        QDialog probe;
        probe.resize(200, 100);
        ASSERT_TRUE(ShowExposed(probe));
        const XPlace framed = Settled(probe);
        frame = QMargins(framed.client.left() - framed.frame.left(), framed.client.top() - framed.frame.top(),
                         framed.frame.right() - framed.client.right(), framed.frame.bottom() - framed.client.bottom());
    }
    ASSERT_GT(frame.top(), 0);

    QDialog dialog(GetParam().parent == ParentKind::None ? nullptr : &parent);
    dialog.resize(Available().size().shrunkBy(frame));
    PlaceOnParentScreen(dialog);
    ASSERT_TRUE(ShowExposed(dialog));
    const XPlace placed = Settled(dialog);
    EXPECT_EQ(placed.client.size(), Available().size().shrunkBy(frame));
    EXPECT_TRUE(Available().contains(placed.frame)) << Text(placed.frame) << " on " << Text(Available());
}

INSTANTIATE_TEST_SUITE_P(Parents, DialogFrame,
                         ::testing::Values(FrameCase{"WithoutParent", ParentKind::None},
                                           FrameCase{"FramelessParent", ParentKind::Frameless},
                                           FrameCase{"MaximizedParent", ParentKind::Maximized}),
                         [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace lucor::test
