// The signature editor opened with F4 from the main window for a controller
// of the simulator that the window found and connected: the lighthead read
// through the library, the pages written back with raw sends, and what the
// controller received and now holds. Runs inside the private namespace.
#include "ServiceFixture.h"

#include "model/CEepromSignature.h"
#include "simulator/LightheadImage.h"
#include "tools/CCircuitWidget.h"
#include "tools/CDidDlg.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QTableWidget>

#include <numeric>

#include <sys/resource.h>

namespace lucor::test {
namespace {

using sim::ControllerFaults;

constexpr int kPages = 16;
// How long the editor waits for one page's answer.
constexpr qint64 kPageTimeoutMs = 10000;
const char kQuestion[] = "Write new digital lighthead signature?\n";
constexpr int kRawSend = 32;

// The bytes of one row of the raw table.
QByteArray RawRow(const CDidDlg& editor, int row)
{
    QByteArray bytes;
    for (int column = 0; column < editor.m_dataTable->columnCount(); ++column) {
        const QTableWidgetItem* cell = editor.m_dataTable->item(row, column);
        bytes.append(char(cell ? cell->text().toUInt(nullptr, 16) : 0));
    }
    return bytes;
}

// CPU time of the calling thread.
double ThreadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

QList<QByteArray> ImagePages(const CEepromSignature& image)
{
    QList<QByteArray> pages;
    for (int page = 0; page < image.GetPagesCount(); ++page)
        pages << *image.GetPageQ(page);
    return pages;
}

QString PageList(int first, int last)
{
    QStringList pages;
    for (int page = first; page <= last; ++page)
        pages << QString::number(page);
    return pages.join(", ");
}

QString NotWritten(const QString& pages)
{
    return QString("The digital lighthead signature was not written completely.\n"
                   "Pages the lighthead did not confirm: %1 (of 16 pages).")
        .arg(pages);
}

class SignatureEditor : public ServiceTest
{
protected:
    // A network controller (unless told otherwise), found and connected
    // from the window; its lighthead then changes, so that only a new read
    // shows it.
    void SetUp() override
    {
        ServiceTest::SetUp();
        const bool serial = OnSerialLine();
        ASSERT_NO_FATAL_FAILURE(Start(serial ? sim::DefaultSerialConfig(0) : sim::DefaultNetworkConfig(0), serial));
        ASSERT_NO_FATAL_FAILURE(SearchAndConnect(serial));
        sim::ControllerConfig config = simulator.Config(index);
        config.lighthead = sim::DefaultLighthead(2, 0x42);
        simulator.SetConfig(index, config);
        simulator.ClearReceived();
    }

    // Opens the editor with F4 and runs the body on it.
    void WithEditor(const std::function<void(CDidDlg&)>& body)
    {
        ASSERT_TRUE(InNextDialog<CDidDlg>([this] { QTest::keyClick(window.get(), Qt::Key_F4); }, body));
    }
    void Read(CDidDlg& editor) { QTest::mouseClick(editor.m_readButton, Qt::LeftButton); }
    // Presses Write EEPROM, answers Yes and keeps the question and a report.
    void Write(CDidDlg& editor)
    {
        question.clear();
        report.clear();
        CModalResponder responder({Press(QMessageBox::Yes, &question), Press(QMessageBox::Ok, &report)});
        QTest::mouseClick(editor.m_writeButton, Qt::LeftButton);
        unexpectedBoxes = responder.Unexpected();
    }
    // The "UL#" commands the controller received, in order.
    QList<QByteArray> PageCommands() const
    {
        QList<QByteArray> commands;
        for (const QByteArray& line : simulator.ReceivedLines(index)) {
            if (line.startsWith("UL#"))
                commands << line;
        }
        return commands;
    }
    QList<QByteArray> LightheadPages() const { return simulator.Config(index).lighthead.pages; }
    void SetFaults(const std::function<void(ControllerFaults&)>& change)
    {
        ControllerFaults faults;
        change(faults);
        simulator.SetFaults(index, faults);
    }

    virtual bool OnSerialLine() const { return false; }

    QString question;
    QString report;
    int unexpectedBoxes = 0;
};

// The editor's read and write over either kind of line.
class SignatureEditorOn : public SignatureEditor, public ::testing::WithParamInterface<bool>
{
protected:
    bool OnSerialLine() const override { return GetParam(); }
};

// The pages as 16 commands for the pages 0 to 15 in order, each with its
// page's 32 bytes in lower-case hexadecimal.
void ExpectPageCommands(const QList<QByteArray>& commands, const QList<QByteArray>& pages)
{
    ASSERT_EQ(commands.size(), kPages);
    ASSERT_EQ(pages.size(), kPages);
    for (int page = 0; page < kPages; ++page)
        EXPECT_EQ(commands[page], "UL#" + QByteArray::number(page) + "#" + pages[page].toHex() + "\r") << page;
}

TEST_P(SignatureEditorOn, ReadsTheLightheadAndWritesTheEditBack)
{
    WithEditor([this](CDidDlg& editor) {
        EXPECT_EQ(editor.m_ctrlConnection->text(), OnSerialLine() ? simulator.Endpoint(index).comName : "10.231.0.2");
        EXPECT_EQ(editor.m_ctrlModel->text(), "VANT-NWLU4");
        EXPECT_EQ(editor.m_circuitsTab->count(), 4) << "the lighthead the window read";

        Read(editor);
        EXPECT_TRUE(editor.isEnabled());
        EXPECT_TRUE(simulator.ReceivedLines(index).contains("RL\r"));
        const sim::LightheadImage image = simulator.Config(index).lighthead;
        EXPECT_EQ(editor.Signature().GetIdQ(), image.id);
        EXPECT_EQ(ImagePages(editor.Signature()), image.pages);
        EXPECT_EQ(editor.m_uniqueIdLabel->text(), QString(image.id.toHex().toUpper()));
        EXPECT_EQ(editor.m_vendorEdit->text(), "Norvake");
        EXPECT_EQ(editor.m_modelEdit->text(), "RL-630-4");
        EXPECT_EQ(editor.m_serialEdit->text(), "RL00000066");
        ASSERT_EQ(editor.m_circuitsTab->count(), 2);
        const auto* circuit = qobject_cast<CCircuitWidget*>(editor.m_circuitsTab->widget(1));
        EXPECT_EQ(circuit->m_description->text(), "RED");
        EXPECT_EQ(circuit->m_ledMaxDCCurrent->value(), 700);
        EXPECT_EQ(circuit->m_maxPulsedCurrent->value(), 4000);
        EXPECT_EQ(circuit->m_ledMaxDCPower->value(), 6000);
        EXPECT_EQ(circuit->m_ledRCThermal->value(), 36400);
        EXPECT_EQ(circuit->m_ledMaxOnTime->value(), 100000);
        for (int page = 0; page < kPages; ++page)
            EXPECT_EQ(RawRow(editor, page), image.pages[page]) << page;
        // The form says all the image holds: re-encoded, it is the same image.
        editor.m_dataTab->setCurrentIndex(1);
        EXPECT_EQ(ImagePages(editor.Signature()), image.pages);

        editor.m_dataTab->setCurrentIndex(0);
        editor.m_vendorEdit->setText("Lumen");
        editor.m_dataTab->setCurrentIndex(1); // the local image to be written
        const QList<QByteArray> local = ImagePages(editor.Signature());
        simulator.ClearReceived();
        Write(editor);
        EXPECT_EQ(question, kQuestion);
        EXPECT_EQ(report, "") << "no warning";
        EXPECT_EQ(unexpectedBoxes, 0);
        EXPECT_TRUE(editor.isEnabled());
        EXPECT_TRUE(editor.FailedPages().empty());

        const QList<QByteArray> written = LightheadPages();
        EXPECT_EQ(written, local);
        ExpectPageCommands(PageCommands(), written);
        EXPECT_TRUE(written[1].startsWith("Lumen\0"));
        for (const QByteArray& page : written)
            EXPECT_EQ(quint8(page.back()), sim::Crc8(page.left(31)));
        // Each page its own raw send, then the read-back.
        QList<QByteArray> exchanges;
        for (const QByteArray& command : PageCommands())
            exchanges << "+\r" << command << "-\r";
        exchanges << "+\r"
                  << "RL\r"
                  << "-\r";
        EXPECT_EQ(simulator.ReceivedLines(index), exchanges);
        EXPECT_EQ(ImagePages(editor.Signature()), written) << "the read-back shows what the lighthead holds";
        EXPECT_EQ(editor.m_vendorEdit->text(), "Lumen");
        EXPECT_EQ(editor.m_serialEdit->text(), "RL00000066");
    });
    EXPECT_EQ(window->m_lightVendorLabel->text(), "Lumen") << "the window shows the new signature";
}

INSTANTIATE_TEST_SUITE_P(Lines, SignatureEditorOn, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Serial" : "Network");
                         });

// Every page is sent; the one the lighthead answers "UL#1" is the one reported.
TEST_F(SignatureEditor, APageTheLightheadRefusesIsReportedAsThatPage)
{
    SetFaults([](ControllerFaults& f) { f.refusedEepromPage = 3; });
    WithEditor([this](CDidDlg& editor) {
        Read(editor);
        const QList<QByteArray> before = LightheadPages();
        editor.m_vendorEdit->setText("Lumen");
        editor.m_serialEdit->setText("SN-7");
        editor.m_dataTab->setCurrentIndex(1); // the image to be written
        const QList<QByteArray> sent = ImagePages(editor.Signature());
        ASSERT_NE(sent[3], before[3]) << "the refused page is one the edit changes";
        simulator.ClearReceived();
        Write(editor);

        ExpectPageCommands(PageCommands(), sent);
        EXPECT_EQ(editor.FailedPages(), std::vector<int>{3});
        EXPECT_EQ(report, NotWritten("3"));
        EXPECT_EQ(unexpectedBoxes, 0);
        QList<QByteArray> held = sent;
        held[3] = before[3];
        EXPECT_EQ(LightheadPages(), held);
        EXPECT_EQ(ImagePages(editor.Signature()), held) << "the read-back shows the page as it stayed";
        EXPECT_EQ(editor.m_vendorEdit->text(), "Lumen");
        EXPECT_EQ(editor.m_serialEdit->text(), "RL00000066");
        EXPECT_TRUE(editor.isEnabled());
    });
}

// A controller that never answers the opening handshake: no page goes out,
// every one is reported, and the library keeps no pointer into the editor's
// buffers (a raw send begun afterwards without buffers sends nothing and
// copies nothing).
TEST_F(SignatureEditor, UnansweredHandshakeFailsEveryPageAndLeavesNoBuffers)
{
    window->Api().SetOperationTimeout(1.0); // each refused page costs the whole time-out
    WithEditor([this](CDidDlg& editor) {
        const QList<QByteArray> held = LightheadPages();
        SetFaults([](ControllerFaults& f) { f.noHandshakeAnswer = true; });
        editor.m_vendorEdit->setText("Lumen");
        Write(editor);
        EXPECT_TRUE(PageCommands().isEmpty());
        EXPECT_GE(simulator.ReceivedLines(index).count("+\r"), kPages + 1);
        std::vector<int> all(kPages);
        std::iota(all.begin(), all.end(), 0);
        EXPECT_EQ(editor.FailedPages(), all);
        EXPECT_EQ(report, NotWritten(PageList(0, 15)));
        EXPECT_EQ(LightheadPages(), held);
        // The read-back failed as well: the views show the signature the
        // library read last (the window's).
        EXPECT_EQ(editor.m_vendorEdit->text(), "Norvake");
        EXPECT_EQ(editor.m_circuitsTab->count(), 4);
        EXPECT_TRUE(editor.isEnabled());
    });
    SetFaults([](ControllerFaults&) {});
    simulator.ClearReceived();
    const ILuController controller = Controller();
    ASSERT_TRUE(controller.BeginTransaction(kRawSend));
    EXPECT_TRUE(WaitUntil([&] { return controller.IsTransactionDone(); }, 5000));
    EXPECT_TRUE(controller.WaitForTransaction());
    EXPECT_EQ(simulator.ReceivedLines(index), QList<QByteArray>({"+\r", "-\r"}));
}

// Answers with a NUL byte inside: "UL\0#0" confirms nothing, although the
// lighthead took the pages, as a clean read shows.
TEST_F(SignatureEditor, ConfirmationsWithNulBytesConfirmNothing)
{
    WithEditor([this](CDidDlg& editor) {
        Read(editor);
        editor.m_vendorEdit->setText("Lumen");
        editor.m_dataTab->setCurrentIndex(1);
        const QList<QByteArray> sent = ImagePages(editor.Signature());
        editor.m_dataTab->setCurrentIndex(0);
        SetFaults([](ControllerFaults& f) { f.nulBytes = true; });
        Write(editor);

        ExpectPageCommands(PageCommands(), sent);
        EXPECT_EQ(LightheadPages(), sent);
        EXPECT_EQ(editor.FailedPages().size(), size_t(kPages));
        EXPECT_EQ(report, NotWritten(PageList(0, 15)));
        EXPECT_TRUE(editor.isEnabled());

        SetFaults([](ControllerFaults&) {});
        Read(editor);
        EXPECT_EQ(ImagePages(editor.Signature()), sent);
        EXPECT_EQ(editor.m_vendorEdit->text(), "Lumen");
    });
}

// The connection ends in the middle of the write, at page 5's command: the
// pages before it are written, page 5 fails as soon as the library has let
// its transaction go, the rest fail at once.
TEST_F(SignatureEditor, ConnectionLostInTheMiddleOfTheWrite)
{
    constexpr int kLostPage = 5;
    WithEditor([this](CDidDlg& editor) {
        Read(editor);
        const QList<QByteArray> before = LightheadPages();
        editor.m_serialEdit->setText("SN-7");
        editor.m_addButton->click(); // a third circuit, on the page after the lost one
        editor.m_dataTab->setCurrentIndex(1);
        const QList<QByteArray> sent = ImagePages(editor.Signature());
        ASSERT_NE(sent[kLostPage + 1], before[kLostPage + 1]);
        editor.m_dataTab->setCurrentIndex(0);
        // Each page is "+", its command and "-": the connection closes at
        // the command of the lost page, which is not taken.
        SetFaults([](ControllerFaults& f) { f.dropAfterLines = 3 * kLostPage + 2; });
        QElapsedTimer clock;
        clock.start();
        Write(editor);
        EXPECT_LT(clock.elapsed(), ScaledMsBelow(3000, kPageTimeoutMs))
            << "reported promptly, not after the page's 10 s";

        EXPECT_EQ(PageCommands().size(), kLostPage + 1);
        EXPECT_EQ(LightheadPages(), sent.mid(0, kLostPage) + before.mid(kLostPage));
        std::vector<int> failed(kPages - kLostPage);
        std::iota(failed.begin(), failed.end(), kLostPage);
        EXPECT_EQ(editor.FailedPages(), failed);
        EXPECT_EQ(report, NotWritten(PageList(kLostPage, 15)));
        EXPECT_TRUE(editor.isEnabled());
    });
    EXPECT_FALSE(Controller().IsConnected());
}

// The GUI thread waits for each page's answer without spinning: its CPU
// time stays well below the time the write takes.
TEST_F(SignatureEditor, WaitingForThePagesLeavesTheGuiThreadIdle)
{
    WithEditor([this](CDidDlg& editor) {
        Read(editor);
        editor.m_vendorEdit->setText("Lumen");
        QElapsedTimer clock;
        clock.start();
        const double cpuBefore = ThreadCpuSeconds();
        Write(editor);
        const double cpu = ThreadCpuSeconds() - cpuBefore;
        const double wall = clock.elapsed() / 1000.0;
        EXPECT_TRUE(editor.FailedPages().empty());
        RecordProperty("write_wall_ms", int(wall * 1000));
        RecordProperty("write_gui_cpu_ms", int(cpu * 1000));
        EXPECT_LT(cpu, wall / 2) << "CPU " << cpu << " s of " << wall << " s";
    });
}

// The lighthead answers only 5 of its 16 pages: the library keeps no part
// of it, so the editor still shows the signature the window read before.
// The question says so and what a write would put in its place; a full
// read ends the warning.
TEST_F(SignatureEditor, AfterAShortReadTheQuestionSaysWhatWouldReplaceTheLighthead)
{
    WithEditor([this](CDidDlg& editor) {
        const sim::LightheadImage full = simulator.Config(index).lighthead;
        sim::ControllerConfig config = simulator.Config(index);
        config.lighthead.pages = full.pages.mid(0, 5);
        simulator.SetConfig(index, config);
        Read(editor);
        EXPECT_EQ(Controller().GetSignatureCount(), 0);
        EXPECT_EQ(editor.m_vendorEdit->text(), "Norvake");
        EXPECT_EQ(editor.m_circuitsTab->count(), 4) << "the window's lighthead, not this one";
        editor.m_serialEdit->setText("SN-7");

        const auto ask = [&] {
            question.clear();
            CModalResponder responder({Press(QMessageBox::No, &question)});
            simulator.ClearReceived();
            QTest::mouseClick(editor.m_writeButton, Qt::LeftButton);
            EXPECT_EQ(responder.Unexpected(), 0);
            EXPECT_TRUE(simulator.ReceivedLines(index).isEmpty()) << "nothing written without a Yes";
        };
        ask();
        EXPECT_TRUE(question.startsWith(kQuestion)) << qPrintable(question);
        EXPECT_TRUE(question.contains("not read completely"));
        EXPECT_TRUE(question.contains("all 16 pages"));
        EXPECT_TRUE(question.contains("vendor \"Norvake\", model \"RL-630-4\", serial number \"SN-7\", 4 circuits"))
            << qPrintable(question);
        EXPECT_EQ(LightheadPages(), full.pages.mid(0, 5));

        config.lighthead = full;
        simulator.SetConfig(index, config);
        Read(editor);
        EXPECT_EQ(ImagePages(editor.Signature()), full.pages);
        ask();
        EXPECT_EQ(question, kQuestion);
    });
}

// How the controller's connection goes away after the window's read.
enum class Disconnection
{
    FromTheWindow,
    ByTheController // as a pulled cable would
};

const char* Name(Disconnection cut)
{
    return cut == Disconnection::FromTheWindow ? "FromTheWindow" : "ByTheController";
}

void PrintTo(Disconnection cut, std::ostream* out)
{
    *out << Name(cut);
}

class DisconnectedSignatureEditor : public SignatureEditor, public ::testing::WithParamInterface<Disconnection>
{
protected:
    void Disconnect()
    {
        if (GetParam() == Disconnection::FromTheWindow) {
            QTest::mouseClick(window->m_disconnectButton, Qt::LeftButton);
            return;
        }
        simulator.DropConnections(index);
        EXPECT_TRUE(simulator.WaitUntil([this] { return simulator.OpenConnections(index) == 0; }, ScaledMs(1000)));
        // Until the library has seen the end of the stream, a transaction
        // begun on it waits out its whole time-out.
        EXPECT_TRUE(WaitUntil([this] { return !Controller().IsConnected(); }, 2000));
    }
};

// Read and write fail at once, every page is reported, nothing reaches the
// controller.
TEST_P(DisconnectedSignatureEditor, FailsWithoutHanging)
{
    Disconnect();
    simulator.ClearReceived();
    WithEditor([this](CDidDlg& editor) {
        ASSERT_TRUE(editor.m_writeButton->isEnabled()) << "the signature read before is still shown";
        const QList<QByteArray> shown = ImagePages(editor.Signature());
        QElapsedTimer clock;
        clock.start();
        Read(editor);
        EXPECT_EQ(ImagePages(editor.Signature()), shown);
        editor.m_vendorEdit->setText("Lumen");
        Write(editor);
        EXPECT_LT(clock.elapsed(), ScaledMsBelow(5000, kPageTimeoutMs)) << "without waiting out a page's time-out";
        EXPECT_EQ(editor.FailedPages().size(), size_t(kPages));
        EXPECT_EQ(report, NotWritten(PageList(0, 15)));
        EXPECT_TRUE(editor.isEnabled());
    });
    EXPECT_TRUE(simulator.ReceivedLines(index).isEmpty());
    EXPECT_FALSE(Controller().IsConnected());
    EXPECT_TRUE(window->m_connectButton->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Cuts, DisconnectedSignatureEditor,
                         ::testing::Values(Disconnection::FromTheWindow, Disconnection::ByTheController),
                         [](const ::testing::TestParamInfo<Disconnection>& info) { return Name(info.param); });

} // namespace
} // namespace lucor::test
