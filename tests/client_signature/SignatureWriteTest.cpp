#include "SignatureTestSupport.h"
#include "TimeBounds.h"

namespace lucor::test {
namespace {

constexpr int kReadLighthead = 8;
constexpr int kRawSend = 32;
const char* const kQuestion = "Write new digital lighthead signature?\n";

QByteArray PageCommand(int page, const QByteArray& bytes)
{
    return "UL#" + QByteArray::number(page) + "#" + bytes.toHex() + "\r";
}

TEST_F(EditorTest, WritesEveryPageThenReadsBack)
{
    Holds(Description(2));
    Open();
    dialog->m_vendorEdit->setText("Lumen");
    Write();
    EXPECT_EQ(question, kQuestion);
    EXPECT_EQ(report, "");
    EXPECT_EQ(unexpectedBoxes, 0);
    EXPECT_TRUE(dialog->isEnabled());

    std::vector<int> expected(16, kRawSend);
    expected.push_back(kReadLighthead);
    EXPECT_EQ(Eeprom().begun, expected);
    ASSERT_EQ(Eeprom().rawSends.size(), 16u);
    for (int page = 0; page < 16; ++page) {
        EXPECT_EQ(Eeprom().rawSends[page], PageCommand(page, *dialog->Signature().GetPageQ(page))) << page;
        EXPECT_EQ(Eeprom().replyBufferSizes[page], 256);
        EXPECT_EQ(Eeprom().endMarkers[page], "U!");
    }
    EXPECT_EQ(Eeprom().rawSends[15].size(), 71);
    EXPECT_TRUE(Eeprom().rawSends[1].startsWith("UL#1#4c756d656e00")); // lower-case digits
    EXPECT_TRUE(dialog->FailedPages().empty());
    EXPECT_FALSE(Eeprom().holdsBuffers);
    // The read-back shows what the lighthead holds now.
    EXPECT_EQ(dialog->m_vendorEdit->text(), "Lumen");
    EXPECT_EQ(*Eeprom().lighthead.GetPageQ(1), *dialog->Signature().GetPageQ(1));
}

TEST_F(EditorTest, NoToTheQuestionSendsNothing)
{
    Holds(Description(1));
    Open();
    Write(QMessageBox::No);
    EXPECT_EQ(question, kQuestion);
    EXPECT_TRUE(Eeprom().begun.empty());
}

struct FailureCase
{
    const char* name;
    std::map<int, FakePageAnswer> answers;
    std::vector<int> failed;
};

void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class EditorPageFailures : public EditorTest, public ::testing::WithParamInterface<FailureCase>
{
};

// Every page is sent whatever became of the others; only a reply with
// "UL#0" among the bytes this page's transaction brought back counts.
TEST_P(EditorPageFailures, FailedPagesAreReported)
{
    const FailureCase& c = GetParam();
    Holds(Description(2));
    Open();
    Eeprom().answers = c.answers;
    Write();
    EXPECT_EQ(Eeprom().rawSends.size(), 16u);
    EXPECT_EQ(dialog->FailedPages(), c.failed);
    EXPECT_EQ(unexpectedBoxes, 0);
    EXPECT_FALSE(Eeprom().holdsBuffers); // nothing left pointing into the editor's buffers
    EXPECT_TRUE(dialog->isEnabled());
    if (c.failed.empty()) {
        EXPECT_EQ(report, "");
        return;
    }
    QStringList pages;
    for (int page : c.failed)
        pages << QString::number(page);
    EXPECT_EQ(report, QString("The digital lighthead signature was not written completely.\n"
                              "Pages the lighthead did not confirm: %1 (of 16 pages).")
                          .arg(pages.join(", ")));
}

FakePageAnswer Reply(const QByteArray& bytes)
{
    return FakePageAnswer{FakePageAnswer::Reply, bytes};
}

FakePageAnswer Fails(FakePageAnswer::Kind kind)
{
    return FakePageAnswer{kind, QByteArray()};
}

INSTANTIATE_TEST_SUITE_P(
    Answers, EditorPageFailures,
    ::testing::Values(
        FailureCase{"Refused", {{3, Fails(FakePageAnswer::Refused)}}, {3}},
        FailureCase{"LastRefused", {{15, Fails(FakePageAnswer::Refused)}}, {15}},
        FailureCase{"Rejected", {{3, Reply("UL#1\rU!\r")}, {7, Reply("UL#1\rU!\r")}}, {3, 7}},
        // A wait that fails copies nothing: the page before left "UL#0" behind.
        FailureCase{"WaitFails", {{3, Fails(FakePageAnswer::WaitFails)}}, {3}},
        FailureCase{"WaitFailsWhateverTheBytes", {{3, FakePageAnswer{FakePageAnswer::WaitFails, "UL#0\rU!\r"}}}, {3}},
        // A short reply after a long one must not find the old "UL#0".
        FailureCase{"ShortAfterLong", {{2, Reply("XL#1#1002#0#0\rUL#0\rU!\r")}, {3, Reply("U!")}}, {3}},
        FailureCase{"OnlyEndMarker", {{0, Reply("U!")}}, {0}},
        FailureCase{"NulBeforeConfirmation", {{3, Reply(QByteArray("\0\0UL#0\rU!", 10))}}, {}},
        FailureCase{"ConfirmationAtTheBufferEnd", {{3, Reply(QByteArray(252, 'x') + "UL#0")}}, {}},
        FailureCase{"ConfirmationBeyondTheBuffer", {{3, Reply(QByteArray(254, 'x') + "UL#0\rU!")}}, {3}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// A page whose transaction does not finish: one that never completes is
// aborted after its 10 s; one the library lets go (the device closed the
// connection) fails at once, with nothing left to abort. The pages after it
// are sent either way.
struct UnfinishedCase
{
    const char* name;
    FakePageAnswer::Kind kind;
    bool waitsOutTheLimit;
    int aborts;
};

class EditorUnfinishedPage : public EditorTest, public ::testing::WithParamInterface<UnfinishedCase>
{
};

TEST_P(EditorUnfinishedPage, FailsAndTheRestIsSent)
{
    const UnfinishedCase& c = GetParam();
    Holds(Description(1));
    Open();
    Eeprom().answers = {{5, Fails(c.kind)}};
    QElapsedTimer clock;
    clock.start();
    Write();
    if (c.waitsOutTheLimit)
        EXPECT_GE(clock.elapsed(), 10000);
    else
        EXPECT_LT(clock.elapsed(), ScaledMs(1000));
    EXPECT_EQ(Eeprom().aborts, c.aborts);
    EXPECT_EQ(Eeprom().rawSends.size(), 16u);
    EXPECT_EQ(dialog->FailedPages(), std::vector<int>{5});
    EXPECT_TRUE(report.contains(": 5 (of 16 pages)"));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, EditorUnfinishedPage,
    ::testing::Values(UnfinishedCase{"NeverDoneIsAbortedAfterTenSeconds", FakePageAnswer::NeverDone, true, 1},
                      UnfinishedCase{"ForgottenByTheLibraryFailsAtOnce", FakePageAnswer::Forgotten, false, 0}),
    [](const ::testing::TestParamInfo<UnfinishedCase>& info) { return std::string(info.param.name); });

// The cells are taken as they stand and every CRC byte is renewed.
TEST_F(EditorTest, WritingFromTheRawPageRenewsTheCrcs)
{
    Holds(Description(1));
    Open();
    dialog->m_dataTab->setCurrentIndex(1);
    dialog->m_dataTable->item(1, 0)->setText("4a");
    dialog->m_dataTable->item(1, 1)->setText("zz");
    dialog->m_dataTable->item(1, 31)->setText("00");
    dialog->m_dataTable->item(2, 0)->setText("1FF");
    Write();
    QByteArray page1 = QByteArray::fromHex("4A 00 72 76 61 6B 65");
    page1.append(QByteArray(24, '\0'));
    page1.append(static_cast<char>(CEepromSignature::CalcCRC(page1)));
    EXPECT_EQ(Eeprom().rawSends[1], PageCommand(1, page1));
    EXPECT_EQ(static_cast<unsigned char>(QByteArray::fromHex(Eeprom().rawSends[2].mid(5, 2)).at(0)), 0xFF);
    EXPECT_EQ(dialog->m_dataTab->currentIndex(), 0);
    EXPECT_EQ(dialog->m_vendorEdit->text(), "J");
}

// After a short read the views show a blank image, so the question says
// what would replace the lighthead's contents.
TEST_F(EditorTest, AfterAnIncompleteReadTheQuestionSaysWhatIsWritten)
{
    Holds(Description(2));
    Eeprom().readPages = 5;
    Eeprom().signature.SetId(Eeprom().lighthead.GetIdQ());
    Open();
    dialog->m_serialEdit->setText("X1");
    Write(QMessageBox::No);
    EXPECT_TRUE(question.startsWith(kQuestion));
    EXPECT_TRUE(question.contains("not read completely"));
    EXPECT_TRUE(question.contains("all 16 pages"));
    EXPECT_TRUE(question.contains("vendor \"\", model \"\", serial number \"X1\", 0 circuits"));
    EXPECT_TRUE(Eeprom().begun.empty());

    // A complete read ends the warning.
    Eeprom().readPages = -1;
    dialog->m_readButton->click();
    Write(QMessageBox::No);
    EXPECT_EQ(question, kQuestion);
}

} // namespace
} // namespace lucor::test
