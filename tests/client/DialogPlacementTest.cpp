// Dialogs open wholly on the screen that shows their parent window: the
// placement itself for parents on and off the screen, and the dialogs that
// the main window opens from a window that stands partly off the screen.
#include "WindowFixture.h"
#include "main/CFindDlg.h"
#include "main/CSetDeviceIpDlg.h"
#include "main/DialogPlacement.h"
#include "tools/CDidDlg.h"
#include "tools/CFirmwareUpdateDlg.h"

#include <QDialog>
#include <QFileDialog>
#include <QScreen>


namespace lucor::test {
namespace {

// Every placement check runs against the primary screen's usable area.
QRect Available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// One placement scenario; the name doubles as the test name.
struct PlacementCase
{
    const char* name;
    QRect parent;  // as a share of the screen's available area, in percent
    QSize dialog;  // the same
    bool centred;  // the parent leaves room to centre the dialog over it
};

// A rectangle given in percent of the available area.
QRect Share(const QRect& percent)
{
    // Integer percent of the area: with an area of 1920x1040 at the origin, (10,10,80,80) gives
    // (192,104,1536,832), truncating toward zero.
    const QRect area = Available();
    return QRect(area.left() + area.width() * percent.left() / 100, area.top() + area.height() * percent.top() / 100,
                 area.width() * percent.width() / 100, area.height() * percent.height() / 100);
}

class Placement : public ::testing::TestWithParam<PlacementCase>
{
};

TEST_P(Placement, CentredOverTheParentWhollyOnItsScreen)
{
    const PlacementCase& c = GetParam();
    QWidget parent;
    parent.setGeometry(Share(c.parent));
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    QDialog dialog(&parent);
    // The dialog size uses the same percent scale, taken from a rectangle at the origin.
    const QSize wanted = Share(QRect(QPoint(0, 0), c.dialog)).size();
    dialog.resize(wanted);

    // Placement is applied before show, so the dialog first appears where it was placed.
    PlaceOnParentScreen(dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QRect placed = dialog.frameGeometry();
    EXPECT_TRUE(Available().contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                              << placed.height();
    // Only cases whose parent leaves room expect centring, within 2 pixels.
    if (c.centred) {
        EXPECT_LE((placed.center() - parent.frameGeometry().center()).manhattanLength(), 2);
    }
    // Made smaller only when it is larger than the screen.
    if (wanted.width() <= Available().width() && wanted.height() <= Available().height()) {
        // Only reached when the wanted size fits the area. DialogLargerThanScreen, at 130% by
        // 120%, may be shrunk, so its size is not checked.
        EXPECT_EQ(dialog.size(), wanted);
    }
}

// Parents hang off each side, lie wholly outside the area, or cover more than the area; the dialog
// is always expected inside it.
INSTANTIATE_TEST_SUITE_P(
    Parents, Placement,
    ::testing::Values(PlacementCase{"OnScreen", QRect(10, 10, 80, 80), QSize(40, 40), true},
                      PlacementCase{"OffLeft", QRect(-60, 20, 80, 60), QSize(50, 40), false},
                      PlacementCase{"OffRight", QRect(42, 5, 70, 88), QSize(58, 80), false},
                      PlacementCase{"OffTop", QRect(20, -50, 60, 70), QSize(40, 60), false},
                      PlacementCase{"OffBottom", QRect(20, 70, 60, 70), QSize(40, 60), false},
                      PlacementCase{"WhollyOff", QRect(150, 150, 50, 50), QSize(30, 30), false},
                      PlacementCase{"LargerThanScreen", QRect(-20, -20, 160, 160), QSize(50, 50), true},
                      PlacementCase{"DialogLargerThanScreen", QRect(10, 10, 80, 80), QSize(130, 120), false}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

// With no parent, the dialog is expected centred on the primary screen's usable area.
TEST(PlacementWithoutParent, OnThePrimaryScreen)
{
    QDialog dialog;
    dialog.resize(200, 100);
    PlaceOnParentScreen(dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(Available().contains(dialog.frameGeometry()));
    EXPECT_LE((dialog.frameGeometry().center() - Available().center()).manhattanLength(), 2);
}

// What the main window opens, from a window that stands partly off the
// screen to the right and below.
enum class Opener
{
    SignatureEditor,
    Find,
    SetAddress,
    FirmwareUpdate,
    ParameterFile
};

// isIt tells whether the modal that came up is the dialog this opener should open.
struct OpenerCase
{
    const char* name;
    Opener opener;
    bool (*isIt)(QWidget*);
};

// True when the modal is a T or a subclass of T.
template <typename T> bool Is(QWidget* modal)
{
    return qobject_cast<T*>(modal) != nullptr;
}

class DialogsOfTheWindow : public WindowTest, public ::testing::WithParamInterface<OpenerCase>
{
protected:
    void Open(Opener opener)
    {
        switch (opener) {
        case Opener::SignatureEditor:
            QTest::keyClick(window.get(), Qt::Key_F4);
            break;
        case Opener::Find:
            QTest::mouseClick(window->m_findButton, Qt::LeftButton);
            break;
        case Opener::SetAddress:
            // The fake is given connected = false before the address button is pressed.
            ShowOne([](FakeControllerState& s) { s.connected = false; });
            QTest::mouseClick(window->m_setIpButton, Qt::LeftButton);
            break;
        case Opener::FirmwareUpdate:
            ShowOne();
            QTest::mouseClick(window->m_firmwareUpdateButton, Qt::LeftButton);
            break;
        case Opener::ParameterFile:
            ShowOne();
            QTest::mouseClick(window->m_openButton, Qt::LeftButton);
            break;
        }
    }
};

TEST_P(DialogsOfTheWindow, OpenWhollyOnTheScreen)
{
    const QRect area = Available();
    // The corner sits at two fifths of the width and a quarter of the height: on a 1920x1040 area
    // that is (768,260), leaving the window to run off the right and bottom edges.
    const QPoint corner(area.left() + area.width() * 2 / 5, area.top() + area.height() / 4);
    window->move(corner);
    // A move may take effect later, so the test waits for it before checking where the window is.
    ASSERT_TRUE(WaitUntil([&] { return window->frameGeometry().topLeft() == corner; }));
    // Guards the premise: if the window fits wholly on the screen, the case would prove nothing.
    ASSERT_FALSE(area.contains(window->frameGeometry()));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    bool seen = false;
    QRect placed;
    // Registered before Open because the wait polls for the dialog that Open brings up. Any modal
    // is recorded and closed, so a wrong dialog fails through seen instead of hanging.
    OnNextModal([&](QWidget* modal) {
        seen = GetParam().isIt(modal);
        placed = modal->frameGeometry();
        modal->close();
    });
    Open(GetParam().opener);
    ASSERT_TRUE(WaitUntil([&] { return seen; }));
    EXPECT_TRUE(area.contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                       << placed.height();
}

INSTANTIATE_TEST_SUITE_P(Openers, DialogsOfTheWindow,
                         ::testing::Values(OpenerCase{"SignatureEditor", Opener::SignatureEditor, Is<CDidDlg>},
                                           OpenerCase{"Find", Opener::Find, Is<CFindDlg>},
                                           OpenerCase{"SetAddress", Opener::SetAddress, Is<CSetDeviceIpDlg>},
                                           OpenerCase{"FirmwareUpdate", Opener::FirmwareUpdate,
                                                      Is<CFirmwareUpdateDlg>},
                                           OpenerCase{"ParameterFile", Opener::ParameterFile, Is<QFileDialog>}),
                         [](const ::testing::TestParamInfo<OpenerCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace lucor::test
