// The lucor-sim program: what it prints, and that its controllers answer there.
#include "SimClients.h"
#include "simulator/ProgrammingFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lucor::sim;
using namespace lucor::sim::test;

namespace {

// "kind key=value ..." lines up to "ready".
QList<QMap<QString, QString>> ReadListing(QProcess& program)
{
    // Each line is split at single spaces: the first word becomes "kind" and every later word a
    // key and value split at its first '=', so a value may itself hold '=' and a word without '='
    // gets an empty value. If no line arrives within 5 s before "ready", or the program ends
    // first, the lines read so far are returned, so callers check the size.
    QList<QMap<QString, QString>> listing;
    // Lines already buffered are drained before waiting again; waitForReadyRead is only called
    // when none is left.
    while (program.canReadLine() || program.waitForReadyRead(5000)) {
        while (program.canReadLine()) {
            const QString line = QString::fromLocal8Bit(program.readLine()).trimmed();
            if (line == "ready")
                return listing;
            QMap<QString, QString> fields;
            const QStringList words = line.split(' ');
            fields["kind"] = words.value(0);
            for (const QString& word : words.mid(1))
                fields[word.section('=', 0, 0)] = word.section('=', 1);
            listing.append(fields);
        }
    }
    return listing;
}

} // namespace

TEST(Program, ListsItsControllersAndServesThemUntilStopped)
{
    int argc = 1;
    char name[] = "simulator_program_test";
    char* argv[] = {name, nullptr};
    // Qt requires argc and argv to outlive the application object, so both live on the stack for
    // the whole test.
    QCoreApplication app(argc, argv);
    QTemporaryDir links;
    ASSERT_TRUE(links.isValid());

    QProcess program;
    // The serial links go into the temporary folder, so the test can find the one listed and check
    // at the end that it was removed.
    program.start(LUCOR_SIM_PROGRAM, {"--serial-dir", links.path()});
    ASSERT_TRUE(program.waitForStarted());
    const QList<QMap<QString, QString>> listing = ReadListing(program);
    // On a wrong count the program's standard error is printed, since it usually holds the reason.
    ASSERT_EQ(listing.size(), 3) << qPrintable(QString::fromLocal8Bit(program.readAllStandardError()));
    // The listing is expected in a fixed order: two network controllers, then the serial one.
    EXPECT_EQ(listing[0]["kind"], "network");
    EXPECT_EQ(listing[0]["address"], "10.231.0.2");
    EXPECT_EQ(listing[1]["address"], "10.231.1.2");
    EXPECT_EQ(listing[1]["tcp"], "30313");
    EXPECT_EQ(listing[2]["kind"], "serial");
    EXPECT_EQ(listing[2]["com"], "COM33");

    // A limited broadcast through each link is answered by that link's controller.
    for (int i = 0; i < 2; ++i) {
        // The client is bound to the .1 address of link i, so its limited broadcast leaves through
        // that link alone and only listing[i]'s controller should answer on 30311.
        CDatagramClient udp(QString("10.231.%1.1").arg(i));
        udp.Send("255.255.255.255", 30311, "Norvake#D");
        const QList<ReceivedDatagram> answers = udp.Collect(300);
        EXPECT_GE(answers.size(), 1);
        QSet<QString> senders;
        for (const ReceivedDatagram& answer : answers)
            senders.insert(answer.senderAddress + ':' + QString::number(answer.senderPort));
        // Building "address:port" strings into a set collapses repeated answers, so this demands
        // exactly one distinct sender, that link's controller.
        EXPECT_EQ(senders, QSet<QString>({listing[i]["address"] + ":30311"}));
    }
    for (int i = 0; i < 2; ++i) {
        auto tcp = CStreamClient::ConnectTcp(listing[i]["address"], 30313);
        ASSERT_TRUE(tcp);
        // The expected line holds the MAC from the listing and a field that differs by link index
        // i, so each controller must report its own values.
        EXPECT_TRUE(
            tcp->Exchange("RV\r", "V!")
                .contains("VI#" + listing[i]["mac"].toLatin1() + "#F#0AE70" + QByteArray::number(i) + "02#FFFFFF00"));
    }
    auto serial = CStreamClient::OpenTerminal(listing[2]["link"]);
    ASSERT_TRUE(serial);
    EXPECT_EQ(serial->Exchange("*\r", "*#1"), QList<QByteArray>({"*#1"}));
    // The terminal is closed before the program is stopped.
    serial.reset();

    // On Unix terminate sends SIGTERM, and the program must still exit normally with code 0 and
    // remove its serial link.
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(5000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(QFileInfo(listing[2]["link"]).isSymLink());
}

TEST(Program, RefusesNetworkControllersOutsideTheNamespace)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without this variable the program must refuse its network controllers, exit non-zero and
    // name netns-run on standard error.
    environment.remove("LUCOR_IN_PRIVATE_NETNS");
    program.setProcessEnvironment(environment);
    program.start(LUCOR_SIM_PROGRAM, {"--serial", "0"});
    ASSERT_TRUE(program.waitForFinished(5000));
    EXPECT_NE(program.exitCode(), 0);
    EXPECT_TRUE(program.readAllStandardError().contains("netns-run"));
}

// The programming file it writes for its controllers on request (scripts/run
// leaves one where the firmware dialog's Browse starts).
TEST(Program, WritesAProgrammingFileForItsControllers)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("simulated.fw_update");
    QProcess program;
    program.start(LUCOR_SIM_PROGRAM, {"--serial", "0", "--network", "1", "--firmware-file", path});
    ASSERT_TRUE(program.waitForStarted());
    const QList<QMap<QString, QString>> listing = ReadListing(program);
    // Two entries are expected here: the network controller and a "firmware" line naming the
    // written file.
    ASSERT_EQ(listing.size(), 2) << qPrintable(QString::fromLocal8Bit(program.readAllStandardError()));
    EXPECT_EQ(listing[1]["kind"], "firmware");
    EXPECT_EQ(listing[1]["file"], path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file must hold exactly the bytes ProgrammingFileFor gives for the default configuration
    // of network controller 0.
    EXPECT_EQ(file.readAll(), ProgrammingFileFor(DefaultNetworkConfig(0)));
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(5000));

    QProcess refused;
    // The folder itself is passed as the file path, and the program must fail with "cannot write".
    refused.start(LUCOR_SIM_PROGRAM, {"--serial", "0", "--network", "1", "--firmware-file", folder.path()});
    ASSERT_TRUE(refused.waitForFinished(5000));
    EXPECT_NE(refused.exitCode(), 0);
    EXPECT_TRUE(refused.readAllStandardError().contains("cannot write")) << "a folder is no file";
}
