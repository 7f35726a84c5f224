// The main window with stand-in controllers: form, start-up state, list,
// enabled states and the transactions it runs.
#include "WindowFixture.h"
#include "main/ExternalLink.h"
#include "tools/CDidDlg.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QShortcut>
#include <QUrl>

#include <signal.h>

namespace lucor::test {
namespace {

// The seven buttons that act on a selected controller. The find button is left out because it
// stays enabled with nothing selected, and the tests check it on its own.
std::vector<QWidget*> CommandButtons(CLucorClient& w)
{
    return {w.m_setIpButton, w.m_connectButton,   w.m_disconnectButton,    w.m_readButton,
            w.m_sendButton,  w.m_broadcastButton, w.m_firmwareUpdateButton};
}

// QIcon has no equality of its own, so both icons are rendered at 16 px and their images compared
// pixel by pixel.
bool SameIcon(const QIcon& icon, const char* resource)
{
    return icon.pixmap(16).toImage() == QIcon(QString::fromLatin1(resource)).pixmap(16).toImage();
}

using MainWindow = WindowTest;

// Checks the window as built, before any controller is listed: title, font, version text, an empty
// list with its columns, and only find enabled.
TEST_F(MainWindow, StartsWithOnlyFindEnabled)
{
    CLucorClient& w = *window;
    EXPECT_EQ(w.windowTitle(), "LucorClient - Strobe Controller Manager");
    EXPECT_EQ(w.objectName(), "ui_CLucorClient");
    EXPECT_EQ(w.font().family(), "Arial");
    EXPECT_EQ(w.font().pointSize(), 10);
    EXPECT_EQ(w.m_version->text(), "1.3.0.0");
    EXPECT_EQ(w.m_lastOpTime->text(), "0 [ms]");
    EXPECT_FALSE(w.m_progressBar->isVisible());
    EXPECT_EQ(w.m_progressBar->maximum(), 1000);

    EXPECT_EQ(w.m_controllersTree->topLevelItemCount(), 0);
    const QStringList headers = {"Connection", "Model", "Name", "Group"};
    const int widths[] = {80, 80, 80};
    // An ASSERT rather than an EXPECT, so that the loops below never ask for a header or width
    // beyond the columns the tree really has.
    ASSERT_EQ(w.m_controllersTree->columnCount(), 4);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(w.m_controllersTree->headerItem()->text(c), headers[c]);
    // The last column stretches to the free width.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(w.m_controllersTree->columnWidth(c), widths[c]);

    EXPECT_TRUE(w.m_findButton->isEnabled());
    for (QWidget* button : CommandButtons(w))
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    // Every page starts disabled, including those that an attached controller enables later.
    for (int page = 0; page < w.m_tabWidget->count(); ++page)
        EXPECT_FALSE(w.m_tabWidget->isTabEnabled(page)) << page;
    EXPECT_EQ(w.m_tabWidget->currentIndex(), 0);

    // An ASSERT, because item() returns null for a row the table lacks, and dereferencing it would
    // crash the run instead of failing the test.
    ASSERT_EQ(w.m_statusTable->rowCount(), 3);
    EXPECT_EQ(w.m_statusTable->item(0, 0)->text(), "Controller Vendor");
    EXPECT_EQ(w.m_statusTable->item(2, 0)->text(), "Hardware Version");
    EXPECT_TRUE(w.m_typeLabel->text().isEmpty());
}

// Checks properties the form gives its widgets: an icon-only find button named by its tooltip,
// fonts, multi-line button texts, auto-default, the F5 shortcut, the send button's palette, the
// log page and the label flags.
TEST_F(MainWindow, FormWidgetsAndLook)
{
    CLucorClient& w = *window;
    EXPECT_TRUE(w.m_findButton->text().isEmpty());
    EXPECT_EQ(w.m_findButton->toolTip(), "Find");
    EXPECT_EQ(w.m_findButton->iconSize(), QSize(32, 32));
    EXPECT_TRUE(w.m_findButton->font().bold());
    EXPECT_FALSE(w.m_setIpButton->font().bold());
    EXPECT_EQ(w.m_broadcastButton->text(), "Send\nBroadcast");
    EXPECT_TRUE(w.m_broadcastButton->autoDefault());
    EXPECT_FALSE(w.m_readButton->autoDefault());
    EXPECT_EQ(w.m_readButton->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(w.m_sendButton->palette().color(QPalette::Active, QPalette::Button), QColor(170, 0, 0));
    EXPECT_EQ(w.m_sendButton->palette().color(QPalette::Disabled, QPalette::ButtonText), QColor(106, 104, 100));
    EXPECT_EQ(w.m_checkParamsButton->text(), "Check\nLighthead\nLimits");
    EXPECT_EQ(w.m_tabWidget->tabText(3), "Log");
    // Guards the item lookup below, which would read past a shorter list.
    ASSERT_EQ(w.m_logPriorityBox->count(), 4);
    EXPECT_EQ(w.m_logPriorityBox->itemText(2), "Error");
    EXPECT_EQ(w.m_logList->font().pointSize(), 9);
    EXPECT_TRUE(w.m_logList->isSortingEnabled());
    // The logo's link is the mouse's to follow; the window opens it itself
    // (MakersLogo below).
    EXPECT_TRUE(w.label_8->textInteractionFlags() & Qt::LinksAccessibleByMouse);
    // Device texts are never taken for markup.
    for (QLabel* field : {w.m_typeLabel, w.m_userNameLabel, w.m_lightIdLabel, w.m_lightVendorLabel, w.m_descLink})
        EXPECT_EQ(field->textFormat(), Qt::PlainText) << field->objectName().toStdString();
    // The power label is not selectable by mouse, while the device text labels checked above are.
    EXPECT_FALSE(w.m_maxInputPowerLabel->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(w.m_typeLabel->textInteractionFlags() & Qt::TextSelectableByMouse);
    // TriggerPanel() and PhysOutputPanel() must sit inside their group boxes, wherever the window
    // builds them.
    EXPECT_TRUE(w.m_triggerInputBox->isAncestorOf(w.TriggerPanel()));
    EXPECT_TRUE(w.m_physicalOutputBox->isAncestorOf(w.PhysOutputPanel()));
}

// Each image loads from the resources at its pixel size. A name that is missing from the resources
// loads a null image, whose size of 0 x 0 fails the check with the file named.
TEST(ClientImages, CompiledInAtTheirSizes)
{
    const struct
    {
        const char* file;
        int width;
        int height;
    } images[] = {{"FindDevices", 32, 32}, {"SetIpAddress", 32, 32}, {"Connect", 32, 32},
                  {"Disconnect", 32, 32},  {"Down", 128, 128},       {"Record", 128, 128},
                  {"Broadcast", 146, 152}, {"Open", 32, 32},         {"Save", 32, 32},
                  {"Delete", 128, 128},    {"Info", 128, 128},       {"Warning", 128, 128},
                  {"Accept", 128, 128},    {"Help", 128, 128},       {"VANTREL_logo_small180", 180, 71}};
    for (const auto& image : images) {
        // Each file name becomes ":/images/<name>.png".
        const QImage loaded(QStringLiteral(":/images/%1.png").arg(QString::fromLatin1(image.file)));
        EXPECT_EQ(loaded.size(), QSize(image.width, image.height)) << image.file;
    }
}

// The mean saturation (0 to 255) of what an image shows, each pixel
// weighted by its opacity.
double Saturation(const QImage& image)
{
    // Each pixel's saturation is weighted by its alpha, so transparent margins do not pull the
    // mean down. Example: an opaque pixel of saturation 200 and a half-transparent one of
    // saturation 0 give (200 × 1 + 0 × 0.5) / 1.5 ≈ 133.
    double sum = 0;
    double weight = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            sum += pixel.hsvSaturation() * pixel.alphaF();
            weight += pixel.alphaF();
        }
    }
    // An empty or fully transparent image has no weight and gives 0 instead of dividing by zero.
    return weight > 0 ? sum / weight : 0;
}

// In the program's own style, which greys disabled icons.
using MainWindowInProgramStyle = WindowInProgramStyleTest;

// Every button with an icon, in the program's style, must draw a disabled icon that differs from
// the normal one and is nearly grey: a mean saturation below 20 of 255.
TEST_F(MainWindowInProgramStyle, DisabledButtonsShowTheirIconsGreyed)
{
    CLucorClient& w = *window;
    // Confirms that nothing is selected, so the window is in its start-up state while the icons
    // are measured.
    ASSERT_FALSE(w.m_sendButton->isEnabled()); // no controller selected
    int buttons = 0;
    for (const QAbstractButton* button : w.findChildren<QAbstractButton*>()) {
        if (button->icon().isNull())
            continue;
        ++buttons;
        // Both modes are asked of the icon itself, at the button's own icon size, so the check
        // does not depend on which buttons happen to be enabled.
        const QImage normal = button->icon().pixmap(button->iconSize(), QIcon::Normal).toImage();
        const QImage disabled = button->icon().pixmap(button->iconSize(), QIcon::Disabled).toImage();
        EXPECT_NE(disabled, normal) << NameOf(*button);
        EXPECT_LT(Saturation(disabled), 20) << NameOf(*button);
    }
    // A floor on the count, so that a search finding too few icon buttons fails here instead of
    // passing with little checked.
    EXPECT_GE(buttons, 13);
    // The record icon itself is a strong red.
    EXPECT_GT(Saturation(w.m_sendButton->icon().pixmap(w.m_sendButton->iconSize()).toImage()), 150);
}

// Escape and accept() both leave the window shown; only close() hides it.
TEST_F(MainWindow, EscapeKeepsItOpenTheCloseButtonCloses)
{
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    window->accept();
    EXPECT_TRUE(window->isVisible());
    window->close();
    EXPECT_FALSE(window->isVisible());
}

// Return asks nothing with no controller selected. Once one is shown and send is enabled, Return
// brings up send's question, and the answer No writes nothing.
TEST_F(MainWindow, ReturnSendsOnlyWhileSendIsEnabled)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_Return);
    QApplication::processEvents();
    // Checked after the events have run, so a message box queued by the first Return would be the
    // modal widget by now.
    EXPECT_EQ(QApplication::activeModalWidget(), window.get());

    FakeControllerState& s = ShowOne();
    ASSERT_TRUE(window->m_sendButton->isEnabled());
    bool asked = false;
    // The handler checks the question's text and title, then answers No so that OnSend returns
    // without writing.
    OnNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        asked = box && box->text() == "Set new params?\n" && box->windowTitle() == "LucorClient";
        box->button(QMessageBox::No)->click();
    });
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_TRUE(WaitUntil([&] { return asked; }));
    EXPECT_TRUE(s.begun.empty());
}

// Return that picks an item of the open running-mode list only picks it; the
// window's Return still asks once the list is closed.
TEST_F(MainWindow, ReturnInTheOpenModeListOnlyPicksTheItem)
{
    // Return inside the open drop-down list must only change the selection; the send question
    // comes only from a Return on the closed box.
    FakeControllerState& s = ShowOne();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QComboBox* modes = window->m_modeCB;
    // The mode the shown controller starts in. The list's Down key below moves the selection to
    // the next entry, whose data is 4.
    ASSERT_EQ(modes->currentData().toInt(), 2);
    int questions = 0;
    // A modal box runs its own event loop. This timer fires inside it every 10 ms, counts each
    // question and answers No, so no box can block the test.
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++questions;
            box->button(QMessageBox::No)->click();
        }
    });
    watch.start();

    modes->setFocus();
    // Alt+Down opens the combo box's popup list, which then takes the keys below.
    QTest::keyClick(modes, Qt::Key_Down, Qt::AltModifier);
    QAbstractItemView* list = modes->view();
    ASSERT_TRUE(WaitUntil([&] { return list->isVisible(); }));
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return !list->isVisible(); }));
    // Time for a question to come up, were one asked.
    QTest::qWait(100);
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(modes->currentData().toInt(), 4);

    // Return on the closed box reaches the window and asks once; the answer No keeps anything from
    // starting.
    QTest::keyClick(modes, Qt::Key_Return);
    EXPECT_TRUE(WaitUntil([&] { return questions == 1; }));
    EXPECT_TRUE(s.begun.empty());
}

// Four controllers cover the list's cases: a name with markup, groups "0", "255" and "7", a
// controller that is not connectable, and a serial connection shown by its port.
TEST_F(MainWindow, ListShowsColumnsIconsAndTooltips)
{
    FakeControllerState& a = AddController();
    a.name = "<b>Line A</b>";
    a.group = "0";
    a.connected = true;
    FakeControllerState& b = AddController();
    b.group = "255";
    b.connectable = false;
    b.connected = true;
    FakeControllerState& c = AddController();
    c.model = "PWLU1";
    c.connectionType = 1;
    c.connectionParams = {"/dev/ttyUSB0"};
    FakeControllerState& d = AddController();
    d.group = "7";
    ListAll();

    QTreeWidget* tree = window->m_controllersTree;
    ASSERT_EQ(tree->topLevelItemCount(), 4);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "10.231.0.2");
    EXPECT_EQ(tree->topLevelItem(0)->text(1), "VANT-NWLU4");
    // Markup in a name is shown as literal text, tags included.
    EXPECT_EQ(tree->topLevelItem(0)->text(2), "<b>Line A</b>");
    // Both "0" and "255" show as "-", while "7" shows as itself.
    EXPECT_EQ(tree->topLevelItem(0)->text(3), "-");
    EXPECT_EQ(tree->topLevelItem(1)->text(3), "-");
    EXPECT_EQ(tree->topLevelItem(2)->text(0), "/dev/ttyUSB0");
    EXPECT_EQ(tree->topLevelItem(2)->text(3), "");
    EXPECT_EQ(tree->topLevelItem(3)->text(3), "7");

    // Column 0's icon and tooltip follow the state. Controller b is connected, but not connectable
    // takes precedence, so it shows the warning.
    EXPECT_EQ(tree->topLevelItem(0)->toolTip(0), "Connected");
    EXPECT_TRUE(SameIcon(tree->topLevelItem(0)->icon(0), ":/images/Accept.png"));
    EXPECT_EQ(tree->topLevelItem(1)->toolTip(0), "Not connectable");
    EXPECT_TRUE(SameIcon(tree->topLevelItem(1)->icon(0), ":/images/Warning.png"));
    EXPECT_EQ(tree->topLevelItem(2)->toolTip(0), "Disconnected");
    EXPECT_TRUE(SameIcon(tree->topLevelItem(2)->icon(0), ":/images/Delete.png"));
    // Listing selects nothing: the selection equals a default-constructed ILuController.
    EXPECT_EQ(window->SelectedController(), ILuController());
}

// One row per controller state, with the expected enabled state of each widget in the order given
// in the comment.
struct StateCase
{
    const char* name;
    const char* model;
    int connectionType;
    bool connectable;
    bool connected;
    // find, set address, connect, disconnect, read, send, broadcast, firmware, parameters, lightheads
    std::array<bool, 10> enabled;
};

// gtest finds this overload by argument-dependent lookup and prints the case's name in failure
// messages instead of its bytes.
void PrintTo(const StateCase& c, std::ostream* out)
{
    *out << c.name;
}

class MainWindowStates : public WindowTest, public ::testing::WithParamInterface<StateCase>
{
};

// Lists one controller in the state of the case, selects it and compares each widget with the
// row's expectation.
TEST_P(MainWindowStates, FollowTheSelectedController)
{
    const StateCase& c = GetParam();
    FakeControllerState& s = AddController();
    s.model = c.model;
    s.connectionType = c.connectionType;
    s.connectable = c.connectable;
    s.connected = c.connected;
    ListAll();
    Select(0);
    CLucorClient& w = *window;
    // The order of this array must match the order of StateCase::enabled; the loop compares them
    // index by index.
    const bool actual[] = {w.m_findButton->isEnabled(),      w.m_setIpButton->isEnabled(),
                           w.m_connectButton->isEnabled(),   w.m_disconnectButton->isEnabled(),
                           w.m_readButton->isEnabled(),      w.m_sendButton->isEnabled(),
                           w.m_broadcastButton->isEnabled(), w.m_firmwareUpdateButton->isEnabled(),
                           w.m_tabWidget->isTabEnabled(0),   w.m_tabWidget->isTabEnabled(1)};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(actual[i], c.enabled[i]) << c.name << " widget " << i;
    // An attached controller enables the other pages.
    EXPECT_TRUE(w.m_tabWidget->isTabEnabled(2) && w.m_tabWidget->isTabEnabled(3) && w.m_tabWidget->isTabEnabled(4));
}

// The rows differ one step at a time. For example, the serial row differs from the connected
// network row only at index 6 (broadcast), and the PWLU1 row also turns off index 9 (lightheads).
INSTANTIATE_TEST_SUITE_P(
    States, MainWindowStates,
    ::testing::Values(StateCase{"disconnected", "VANT-NWLU4", 4, true, false, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
                      StateCase{"not connectable", "VANT-NWLU4", 4, false, false, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
                      StateCase{"connected network NWLU4", "VANT-NWLU4", 4, true, true, {1, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
                      StateCase{"connected serial NWLU4", "VANT-NWLU4", 1, true, true, {1, 0, 0, 1, 1, 1, 0, 1, 1, 1}},
                      StateCase{"connected PWLU1", "PWLU1", 4, true, true, {1, 0, 0, 1, 1, 1, 0, 1, 1, 0}}),
    [](const ::testing::TestParamInfo<StateCase>& info) {
        // gtest allows only letters, digits and underscores in parameter names, so "connected
        // serial NWLU4" becomes "connected_serial_NWLU4".
        std::string name = info.param.name;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// Connecting begins transaction 1 at once and starts polling. While it runs, the controller's
// commands are off. Once the device completes, the poll waits once, clears the transaction and
// enables read again.
TEST_F(MainWindow, ConnectReadsAtOnceAndPollsToTheEnd)
{
    FakeControllerState& s = ShowOne([](FakeControllerState& device) {
        device.connected = false;
        device.completeTransactions = false;
    });
    QTest::mouseClick(window->m_connectButton, Qt::LeftButton);
    EXPECT_TRUE(s.connected);
    EXPECT_EQ(s.begun, std::vector<int>{1});
    EXPECT_TRUE(Polling());
    // While it runs every command of the selected controller is off, the
    // firmware update too (it would disconnect the controller under the
    // poll); broadcast stays available.
    EXPECT_FALSE(window->m_findButton->isEnabled());
    EXPECT_FALSE(window->m_readButton->isEnabled());
    EXPECT_FALSE(window->m_disconnectButton->isEnabled());
    EXPECT_FALSE(window->m_tabWidget->isTabEnabled(0));
    // Broadcast sits on the disabled page but keeps its own state.
    EXPECT_TRUE(window->m_broadcastButton->isEnabledTo(window->tab_3));
    EXPECT_FALSE(window->m_firmwareUpdateButton->isEnabled());
    window->OnFirmwareUpdate(); // refused: no dialog opens to block the test

    s.completeTransactions = true;
    ASSERT_TRUE(WaitUntil([&] { return !Polling(); }));
    // Exactly one wait: the poll collects the completed transaction once, then resets the
    // transaction to 0.
    EXPECT_EQ(s.waits, 1);
    EXPECT_EQ(s.transaction, 0);
    EXPECT_TRUE(window->m_readButton->isEnabled());
    EXPECT_TRUE(window->m_lastOpTime->text().endsWith(" [ms]"));
}

// When connecting fails, no transaction begins, no poll starts, and the list still shows the
// controller as disconnected.
TEST_F(MainWindow, FailedConnectShowsOnlyTheElapsedTime)
{
    FakeControllerState& s = AddController();
    s.connectSucceeds = false;
    ListAll();
    Select(0);
    window->OnConnectController();
    EXPECT_TRUE(s.begun.empty());
    EXPECT_FALSE(Polling());
    EXPECT_EQ(window->m_controllersTree->topLevelItem(0)->toolTip(0), "Disconnected");
}

// A click on disconnect leaves the device disconnected, offers connect again and disables the
// first page.
TEST_F(MainWindow, DisconnectDisconnects)
{
    FakeControllerState& s = ShowOne();
    QTest::mouseClick(window->m_disconnectButton, Qt::LeftButton);
    EXPECT_FALSE(s.connected);
    EXPECT_TRUE(window->m_connectButton->isEnabled());
    EXPECT_FALSE(window->m_tabWidget->isTabEnabled(0));
}

// Only one transaction runs in the program at a time. While a's read polls, b's buttons are off
// and every direct call for b is refused. After a completes, a read on b begins 1.
TEST_F(MainWindow, OneTransactionForTheWholeProgram)
{
    FakeControllerState& a = AddController();
    DescribeNetworkController(a);
    a.completeTransactions = false;
    FakeControllerState& b = AddController();
    DescribeNetworkController(b);
    ListAll();
    Select(0);
    window->OnReadController();
    ASSERT_TRUE(Polling());

    // Another controller's commands wait until the first has completed.
    Select(1);
    CLucorClient& w = *window;
    for (QWidget* widget : {static_cast<QWidget*>(w.m_findButton), static_cast<QWidget*>(w.m_readButton),
                            static_cast<QWidget*>(w.m_sendButton), static_cast<QWidget*>(w.m_disconnectButton)})
        EXPECT_FALSE(widget->isEnabled()) << widget->objectName().toStdString();
    EXPECT_FALSE(w.m_tabWidget->isTabEnabled(0));
    // The slots are called directly, past the disabled buttons, so the refusal has to lie in the
    // slots themselves.
    w.StartTransaction(HandleOf(fakes[1]), 1);
    w.OnReadController();
    w.OnDisconnectController();
    EXPECT_TRUE(b.begun.empty());
    EXPECT_TRUE(b.connected);
    EXPECT_EQ(w.m_controllersTree->topLevelItemCount(), 2);

    a.completeTransactions = true;
    ASSERT_TRUE(WaitUntil([&] { return !Polling(); }));
    EXPECT_EQ(a.waits, 1);
    EXPECT_TRUE(w.m_readButton->isEnabled());
    w.OnReadController();
    EXPECT_EQ(b.begun, std::vector<int>{1});
}

TEST_F(MainWindow, SendAnsweredNoStoresNothing)
{
    FakeControllerState& s = ShowOne();
    // Picks the entry with data 8. The answer No below leaves the device at 2, the mode it was
    // shown with.
    window->m_modeCB->setCurrentIndex(window->m_modeCB->findData(8));
    AnswerNextMessageBox(QMessageBox::No);
    window->OnSendController();
    EXPECT_EQ(s.runningMode, 2);
    EXPECT_TRUE(s.begun.empty());
}

// A confirmed send first writes the mode and the edited trigger delay and begins 16. Only after
// that completes does it begin 1, so the poll waits twice. The spin's 250 reaches the device as
// 250e-6, a factor of a million.
TEST_F(MainWindow, SendWritesTheEditsThenReadsBack)
{
    FakeControllerState& s = ShowOne();
    s.completeTransactions = false;
    window->m_modeCB->setCurrentIndex(window->m_modeCB->findData(8));
    Trigger()->Rows()[0].delaySpin->setValue(250);
    AnswerNextMessageBox(QMessageBox::Yes);
    window->OnSendController();
    EXPECT_EQ(s.runningMode, 8);
    EXPECT_DOUBLE_EQ(s.triggers[0].delay.value, 250e-6);
    EXPECT_EQ(s.begun, std::vector<int>{16});
    ASSERT_TRUE(Polling());

    s.completeTransactions = true;
    ASSERT_TRUE(WaitUntil([&] { return !Polling(); }));
    EXPECT_EQ(s.begun, (std::vector<int>{16, 1}));
    EXPECT_EQ(s.waits, 2);
}

// The hook refuses every transaction once 16 finishes, so the read-back 1 is begun but refused.
// The operation must end at once, within 1000 ms, without an abort.
TEST_F(MainWindow, RefusedReadBackEndsTheOperationAtOnce)
{
    FakeControllerState& s = ShowOne();
    s.onFinish = [&](int type) {
        if (type == 16)
            s.acceptTransactions = false;
    };
    AnswerNextMessageBox(QMessageBox::Yes);
    window->OnSendController();
    ASSERT_TRUE(WaitUntil([&] { return !Polling(); }, 1000));
    EXPECT_EQ(s.begun, (std::vector<int>{16, 1}));
    EXPECT_EQ(s.aborts, 0);
    EXPECT_TRUE(window->m_readButton->isEnabled());
}

// A refused read starts no poll but still writes the elapsed time and leaves read enabled.
TEST_F(MainWindow, RefusedTransactionShowsOnlyTheElapsedTime)
{
    FakeControllerState& s = ShowOne();
    s.acceptTransactions = false;
    window->m_lastOpTime->clear();
    QTest::mouseClick(window->m_readButton, Qt::LeftButton);
    EXPECT_FALSE(Polling());
    EXPECT_TRUE(window->m_lastOpTime->text().endsWith(" [ms]"));
    EXPECT_TRUE(window->m_readButton->isEnabled());
}

// A device that never completes is aborted after at least 10 s. The 12000 ms budget leaves room
// past that limit. Until the abort, the progress bar keeps sweeping.
TEST_F(MainWindow, SilentDeviceIsAbortedAfterTheTimeLimit)
{
    FakeControllerState& s = ShowOne();
    s.completeTransactions = false;
    QElapsedTimer clock;
    clock.start();
    window->OnReadController();
    ASSERT_TRUE(Polling());
    // The bar sweeps once a second.
    const ProgressSweep sweep = WatchProgress(*window->m_progressBar, [&] { return Polling(); }, 2600);
    EXPECT_GE(sweep.wraps, 2);
    EXPECT_GT(sweep.highest, 800);
    EXPECT_LT(sweep.highest, 1000);
    EXPECT_TRUE(Polling());
    ASSERT_TRUE(WaitUntil([&] { return !Polling(); }, 12000));
    EXPECT_GE(clock.elapsed(), 10000);
    // Aborted once and never waited on, since nothing completed.
    EXPECT_EQ(s.aborts, 1);
    EXPECT_EQ(s.waits, 0);
    EXPECT_TRUE(window->m_readButton->isEnabled());
}

// A controller is listed, none selected.
// The maker's logo links to the web site, which the desktop's opener, found
// on the search path, opens outside the program.
class MakersLogo : public WindowTest
{
protected:
    // Puts only the temporary directory on PATH, so the opener the program looks for is the one a
    // case installs there, or none. The old PATH is kept to be restored.
    void SetUp() override
    {
        WindowTest::SetUp();
        // Stops SetUp before PATH is changed if the directory could not be made.
        ASSERT_TRUE(openers.isValid());
        path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(openers.path()));
    }
    void TearDown() override
    {
        // Restores PATH before the base fixture's TearDown runs.
        qputenv("PATH", path);
        WindowTest::TearDown();
    }
    // An opener that writes down its arguments and where its output goes,
    // then ends with the exit code. It finds its own tools on a search path
    // of its own, and talks on both streams as a failing opener does.
    void InstallOpener(int exitCode) { InstallOpener("/bin/sh", exitCode); }
    // The script sets its own PATH because the inherited one holds only the temporary directory.
    // It writes its record to a .part file and renames it, so Record() never reads it half
    // written.
    void InstallOpener(const char* interpreter, int exitCode)
    {
        QFile script(openers.filePath("xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // %1 is the interpreter, %2 the record's path and %3 the exit code. The /proc links show
        // where the script's output and errors go.
        script.write(QStringLiteral("#!%1\n"
                                    "PATH=/usr/bin:/bin\n"
                                    "echo 'opened' ; echo 'opened' >&2\n"
                                    "streams=$(readlink /proc/$$/fd/1 /proc/$$/fd/2)\n"
                                    "{ echo \"$$\"; echo \"$#\"; printf '%s\\n' \"$@\" \"$streams\"; } > '%2.part'\n"
                                    "mv '%2.part' '%2'\n"
                                    "exit %3\n")
                         .arg(QString::fromLatin1(interpreter), Received(), QString::number(exitCode))
                         .toUtf8());
        script.close();
        // Without the owner's execute bit, the opener could not be started.
        ASSERT_TRUE(script.setPermissions(script.permissions() | QFile::ExeOwner));
    }
    QString Received() const { return openers.filePath("received"); }
    // What the opener wrote down: its process id, the argument count, each
    // argument, then where its output and its errors went.
    QStringList Record() const
    {
        // With no record yet, the list is empty, so value(0) gives 0 and AwaitOpenerEnd fails its
        // check on the process id.
        QFile file(Received());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    // The text of the message box that came up while the condition was
    // awaited, if any; the box is closed.
    QString BoxWhile(const std::function<void()>& action, const std::function<bool()>& until)
    {
        // Closes the first message box that comes up and keeps its text. The wait ends after 5 s
        // at most, and an empty string means that no box came up.
        QString shown;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            // The window itself is modal, so only another modal widget counts as a box.
            if (!modal || modal == window.get())
                return;
            if (QMessageBox* box = ExpectMessageBox(modal)) {
                shown = box->text();
                box->close();
            }
        });
        watch.start();
        action();
        EXPECT_TRUE(WaitUntil([&] { return !shown.isEmpty() || until(); }, 5000));
        return shown;
    }
    // A click on the logo; the text of the message box it brought up, if
    // any, once the opener has written down what it was given.
    QString ClickLogo()
    {
        return BoxWhile(
            [&] {
                // The logo image is 180 px wide, so 90 px from the label's contents edge lands on
                // its middle.
                QLabel* logo = window->label_8;
                // Over the middle of the image, which starts at the label's left.
                QTest::mouseClick(logo, Qt::LeftButton, Qt::NoModifier,
                                  QPoint(logo->contentsRect().left() + 90, logo->height() / 2));
            },
            [&] { return QFile::exists(Received()); });
    }
    // Until the opener the click started has ended and the program has
    // dealt with its end, so that no case leaves one behind.
    void AwaitOpenerEnd()
    {
        // The record's first line is the opener's process id; without a record it is 0, which
        // fails the check below.
        const pid_t pid = Record().value(0).toInt();
        ASSERT_GT(pid, 0);
        // Reaped as it ends; its end is then handled by the next events.
        EXPECT_TRUE(WaitUntil([pid] { return kill(pid, 0) != 0; }));
        QApplication::processEvents();
        // Runs the deferred deletions left from handling the opener's end, so nothing from this
        // case remains for the next.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QTemporaryDir openers;
    QByteArray path;
    const QString site = QStringLiteral("https://www.vantrel.example/");
};

// The opener's own process id is dropped. It got exactly one argument, the address, and both its
// output and its errors went to /dev/null.
TEST_F(MakersLogo, OpensTheWebSiteOutsideTheProgram)
{
    InstallOpener(0);
    EXPECT_EQ(ClickLogo().toStdString(), "");
    EXPECT_EQ(Record().mid(1).join(' ').toStdString(), "1 https://www.vantrel.example/ /dev/null /dev/null");
    AwaitOpenerEnd();
}

// No opener is installed, so none can start, and the box names the address.
TEST_F(MakersLogo, WithoutABrowserAMessageBoxNamesTheAddress)
{
    EXPECT_EQ(ClickLogo().toStdString(), "No web browser could open https://www.vantrel.example/.");
}

// The opener's verdict decides: a box names the address whenever it could
// not be started or reports a failure, none when it opened the address.
TEST_F(MakersLogo, AMessageBoxNamesTheAddressUnlessTheOpenerSucceeds)
{
    // Exit codes 3 and 4, an interpreter that cannot run and a missing opener each bring a box;
    // exit 0 brings none, even for an address full of shell characters.
    const QString failed = QStringLiteral("No web browser could open %1.");
    const struct
    {
        const char* what;
        const char* interpreter; // null: no opener on the search path
        int exitCode;
        const char* address;
        bool boxed;
    } rows[] = {
        {"opened", "/bin/sh", 0, "https://www.vantrel.example/", false},
        {"no method available", "/bin/sh", 3, "https://www.vantrel.example/", true},
        {"action failed", "/bin/sh", 4, "https://www.vantrel.example/", true},
        {"opener cannot start", "/nonexistent/sh", 0, "https://www.vantrel.example/", true},
        {"no opener", nullptr, 0, "https://www.vantrel.example/", true},
        // One argument, never read by a shell.
        {"address with shell characters", "/bin/sh", 0, "https://www.vantrel.example/a?b=1&c=$(false);d 'e'", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Removes the last row's opener and record, so that a stale one cannot answer for this
        // row.
        QFile::remove(openers.filePath("xdg-open"));
        QFile::remove(Received());
        if (row.interpreter)
            InstallOpener(row.interpreter, row.exitCode);
        const QUrl address(QString::fromUtf8(row.address));
        // A QPointer turns null when the QProcess is deleted, which is how the wait sees that the
        // opener has been dealt with.
        QPointer<QProcess> opener;
        const QString shown = BoxWhile([&] { opener = OpenExternalLink(address, window.get()); },
                                       [&] { return !opener; });
        EXPECT_TRUE(WaitUntil([&] { return !opener; }));
        EXPECT_EQ(shown.toStdString(), row.boxed ? failed.arg(address.toString()).toStdString() : "");
        // Only rows that really run the script leave a record: one argument, equal to the address
        // in its fully encoded form.
        if (row.interpreter && std::string(row.interpreter) == "/bin/sh") {
            EXPECT_EQ(Record().value(1), "1");
            EXPECT_EQ(Record().value(2), address.toString(QUrl::FullyEncoded));
        }
    }
}

// One network controller is listed and none is selected; the ASSERT stops every test here if
// listing selected one.
class MainWindowNothingSelected : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        listed = &AddController();
        DescribeNetworkController(*listed);
        ListAll();
        ASSERT_TRUE(window->SelectedController().IsNull());
    }

    FakeControllerState* listed = nullptr;
};

// F4 opens the editor dialog even with nothing selected. It shows "Not Connected" with read and
// write off, starts nothing on the listed controller and leaves the main buttons as they were.
TEST_F(MainWindowNothingSelected, F4OpensTheEditorWithoutAController)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    bool opened = false;
    QString connection;
    bool readable = true;
    OnNextModal([&](QWidget* modal) {
        if (auto* editor = qobject_cast<CDidDlg*>(modal)) {
            opened = true;
            connection = editor->m_ctrlConnection->text();
            // True if either button is enabled, so the check below fails if either one is.
            readable = editor->m_readButton->isEnabled() || editor->m_writeButton->isEnabled();
        }
        modal->close();
    });
    QTest::keyClick(window.get(), Qt::Key_F4);
    ASSERT_TRUE(WaitUntil([&] { return opened; }));
    EXPECT_EQ(connection, "Not Connected");
    EXPECT_FALSE(readable);
    EXPECT_TRUE(listed->begun.empty());
    EXPECT_TRUE(window->m_findButton->isEnabled());
    EXPECT_FALSE(window->m_connectButton->isEnabled());
}

// With nothing selected, neither a click on the disabled button nor a direct call of the slot
// opens a dialog or touches the controller. The timer would close any dialog so the test cannot
// hang.
TEST_F(MainWindowNothingSelected, FirmwareUpdateOpensNothing)
{
    EXPECT_FALSE(window->m_firmwareUpdateButton->isEnabled());
    // A dialog that opens is closed at once, so the slot returns either way.
    bool opened = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != window.get()) {
            opened = true;
            modal->close();
        }
    });
    watch.start();
    QTest::mouseClick(window->m_firmwareUpdateButton, Qt::LeftButton);
    window->OnFirmwareUpdate();
    EXPECT_FALSE(opened);
    EXPECT_TRUE(listed->connected);
    EXPECT_TRUE(listed->begun.empty());
}

// A mask of offered modes, and the texts the box must list for it, in order.
struct ModeListCase
{
    int available;
    std::vector<const char*> texts;
};

class MainWindowModes : public WindowTest, public ::testing::WithParamInterface<ModeListCase>
{
};

TEST_P(MainWindowModes, ListsTheOfferedModesInOrder)
{
    // GetParam() is static, so the lambda can call it without a capture.
    ShowOne([](FakeControllerState& s) { s.availableModes = GetParam().available; });
    QComboBox* modes = window->m_modeCB;
    ASSERT_EQ(modes->count(), static_cast<int>(GetParam().texts.size()));
    for (int i = 0; i < modes->count(); ++i)
        EXPECT_EQ(modes->itemText(i), QString::fromUtf8(GetParam().texts[i]));
    // Both masks in the cases list "External Trigger", and the shown controller starts in it.
    EXPECT_EQ(modes->currentText(), "External Trigger");
}

// The names come from the mask's value: 1 | 2 | 4 | 8 | 16 gives "Modes31" and 1 | 2 | 32 | 64
// gives "Modes99".
INSTANTIATE_TEST_SUITE_P(
    Modes, MainWindowModes,
    ::testing::Values(ModeListCase{1 | 2 | 4 | 8 | 16,
                                   {"Off", "External Trigger", "Continuous", "Software Trigger", "External Switch"}},
                      ModeListCase{1 | 2 | 32 | 64, {"Off", "Trigger", "External Trigger", "Internal Trigger"}}),
    // Named by the modes offered: the same names in every run.
    [](const ::testing::TestParamInfo<ModeListCase>& info) { return "Modes" + std::to_string(info.param.available); });

// A device in mode 64, which the default list does not offer, leaves the box with no current
// entry. Applying the edits then writes 1 to the device.
TEST_F(MainWindow, ModeToolTipsAndAModeNotOffered)
{
    FakeControllerState& s = ShowOne([](FakeControllerState& s) { s.runningMode = 64; });
    QComboBox* modes = window->m_modeCB;
    EXPECT_EQ(modes->currentIndex(), -1);
    EXPECT_EQ(modes->itemData(3, Qt::ToolTipRole).toString(),
              "Physical Outputs can only be triggered by the \"Fire\" button or the correlated API function.");
    window->ApplyToController(HandleOf(fakes[0]));
    EXPECT_EQ(s.runningMode, 1);
}

// Checking the lighthead limits first writes the edited current, so the spin's 700 reaches the
// device as 0.7, a factor of 1000. It runs one check and begins no transaction.
TEST_F(MainWindow, CheckParamsStoresTheEditsAndChecks)
{
    // The check is offered only with a lighthead attached.
    FakeControllerState& s = ShowOne([](FakeControllerState& device) { device.channels[0].hasCircuit = true; });
    ASSERT_TRUE(window->m_checkParamsButton->isEnabled());
    Outputs()->ChannelRows()[1].currentSpin->setValue(700);
    QTest::mouseClick(window->m_checkParamsButton, Qt::LeftButton);
    EXPECT_EQ(s.checks, 1);
    EXPECT_DOUBLE_EQ(s.channels[1].current.value, 0.7);
    EXPECT_TRUE(s.begun.empty());
}

// A null controller is ignored both ways: the panels, the five modes and page 4 stay as the shown
// controller left them.
TEST_F(MainWindow, NullControllerIsNeitherAttachedNorDetached)
{
    ShowOne();
    window->DetachController(ILuController());
    window->AttachController(ILuController());
    EXPECT_EQ(Trigger()->Rows().size(), 2u);
    EXPECT_EQ(window->m_modeCB->count(), 5);
    EXPECT_TRUE(window->m_tabWidget->isTabEnabled(4));
}

// Each selection rebuilds the panels from its own controller: a has two triggers and four
// channels, b one trigger and none. Clearing the selection empties the panels and the mode list
// and disables page 2.
TEST_F(MainWindow, SelectingAnotherControllerRebuildsThePanels)
{
    FakeControllerState& a = AddController();
    DescribeNetworkController(a);
    FakeControllerState& b = AddController();
    DescribeNetworkController(b);
    b.triggers.resize(1);
    b.channels.clear();
    ListAll();
    Select(0);
    EXPECT_EQ(Trigger()->Rows().size(), 2u);
    EXPECT_EQ(Outputs()->ChannelRows().size(), 4u);
    Select(1);
    EXPECT_EQ(Trigger()->Rows().size(), 1u);
    EXPECT_TRUE(Outputs()->ChannelRows().empty());
    window->m_controllersTree->clearSelection();
    EXPECT_TRUE(Trigger()->Rows().empty());
    EXPECT_EQ(window->m_modeCB->count(), 0);
    EXPECT_FALSE(window->m_tabWidget->isTabEnabled(2));
}

} // namespace
} // namespace lucor::test
