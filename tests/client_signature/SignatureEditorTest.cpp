/*
 * Tests the signature editor CDidDlg through the EditorTest fixture and its fake controller. The
 * tests cover the designed layout and text fit, and editing with no signature or no controller.
 * They cover the raw byte table, reads that are accepted, refused or incomplete, and circuit pages
 * that follow the description. They also cover how the form encodes to the raw image and back, and
 * which text the Latin-1 fields accept. Changes to the fake's EEPROM state take effect on the
 * editor's next read or raw send.
 */
#include "FitChecks.h"
#include "SignatureTestSupport.h"

#include <QHeaderView>
#include <QLabel>

#include <ostream>
#include <string>

namespace lucor::test {
namespace {

// These must equal the fake controller's codes, since the tests compare them with Eeprom().begun.
constexpr int kReadLighthead = 8;
constexpr int kRawSend = 32;

TEST_F(EditorTest, FormAsDesigned)
{
    EXPECT_EQ(dialog->objectName(), "ui_CDidDlg");
    EXPECT_EQ(dialog->windowTitle(), "Digital Lighthead Signature");
    EXPECT_EQ(dialog->size(), QSize(799, 641));
    EXPECT_EQ(dialog->font().family(), "Arial");
    EXPECT_EQ(dialog->font().pointSize(), 10);
    EXPECT_EQ(dialog->groupBox->title(), "Controller");
    EXPECT_EQ(dialog->m_readButton->text(), "Read EEPROM");
    EXPECT_EQ(dialog->m_writeButton->text(), "Write EEPROM");
    EXPECT_EQ(dialog->m_openButton->text(), "Open File");
    EXPECT_EQ(dialog->m_saveButton->text(), "Save File");
    EXPECT_FALSE(dialog->m_openButton->icon().isNull());
    EXPECT_EQ(dialog->m_addButton->text(), "Append New Circuit");
    EXPECT_EQ(dialog->m_removeButton->text(), "Remove Last Circuit");
    EXPECT_EQ(dialog->m_dataTab->tabText(0), "Lighthead Signature Data");
    EXPECT_EQ(dialog->m_dataTab->tabText(1), "Raw EEPROM Signature Data");
    EXPECT_EQ(dialog->m_dataTable->editTriggers(), QAbstractItemView::NoEditTriggers);
    // 31 characters each, matching the 31 bytes each text takes in its page (see the fields in
    // EditorTexts).
    for (QLineEdit* edit : {dialog->m_vendorEdit, dialog->m_modelEdit, dialog->m_serialEdit})
        EXPECT_EQ(edit->maxLength(), 31);
    for (QLabel* value : {dialog->m_ctrlConnection, dialog->m_ctrlModel, dialog->m_ctrlUserName}) {
        EXPECT_EQ(value->text(), "TextLabel");
        EXPECT_EQ(value->frameShape(), QFrame::Panel);
        EXPECT_EQ(value->frameShadow(), QFrame::Sunken);
        EXPECT_TRUE(value->textInteractionFlags() & Qt::TextSelectableByMouse);
    }
    // As designed the raw page is current; the constructor drops the circuit pages.
    EXPECT_EQ(dialog->m_dataTab->currentIndex(), 1);
    EXPECT_EQ(dialog->m_circuitsTab->count(), 0);
}

// Both pages of the editor and the page of a circuit form, at the editor's
// opening size, in the program's style.
TEST_F(EditorTest, EveryTextShowsWholeAtTheOpeningSize)
{
    // The dialog is rebuilt while the program's style is set, so it is laid out in that style.
    CProgramStyleScope style;
    dialog = std::make_unique<CDidDlg>();
    Holds(Description(2));
    Open();
    for (int page = 0; page < dialog->m_dataTab->count(); ++page) {
        dialog->m_dataTab->setCurrentIndex(page);
        QCoreApplication::processEvents();
        ExpectEveryTextWhole(*dialog, "page " + std::to_string(page));
    }
    // Destroyed here, before style leaves scope, so the dialog goes while the style still applies.
    dialog.reset();
}

// The parameter chooses between the fake controller with no signature and no controller at all.
class EditorWithoutSignature : public EditorTest, public ::testing::WithParamInterface<bool>
{
};

// No controller selected is treated like a controller without a signature.
TEST_P(EditorWithoutSignature, EditsABlankImageOnly)
{
    const bool withController = GetParam();
    Eeprom().hasSignature = false;
    // An empty ILuController means no controller is selected.
    dialog->SetController(withController ? ILuController(fake.Handle()) : ILuController());
    EXPECT_EQ(dialog->m_ctrlConnection->text(), "Not Connected");
    EXPECT_EQ(dialog->m_ctrlModel->text(), "");
    EXPECT_EQ(dialog->m_ctrlUserName->text(), "");
    // With no signature there is nothing to read or write, so both buttons stay disabled.
    EXPECT_FALSE(dialog->m_readButton->isEnabled());
    EXPECT_FALSE(dialog->m_writeButton->isEnabled());
    EXPECT_EQ(dialog->m_uniqueIdLabel->text(), "2300000000000000");
    EXPECT_EQ(dialog->m_vendorEdit->text(), "");
    EXPECT_EQ(dialog->m_circuitsTab->count(), 0);
    EXPECT_EQ(dialog->m_dataTab->currentIndex(), 0);
    // The first page switch encoded the empty form.
    ASSERT_EQ(dialog->m_dataTable->rowCount(), 16);
    ASSERT_EQ(dialog->m_dataTable->columnCount(), 32);
    EXPECT_EQ(dialog->m_dataTable->item(0, 0)->text(), "4C");
    // The blank image starts with "LDID" followed by three zero bytes.
    EXPECT_EQ(RawRow(*dialog, 0).left(7), QByteArray("LDID\0\0\0", 7));
    EXPECT_EQ(dialog->m_dataTable->rowHeight(3), 26);
    EXPECT_GE(dialog->m_dataTable->columnWidth(31), 26);
    // The editor did not begin any transaction in either case.
    EXPECT_TRUE(Eeprom().begun.empty());
}

// Runs once with no controller (false) and once with the fake controller (true).
INSTANTIATE_TEST_SUITE_P(Controller, EditorWithoutSignature, ::testing::Values(false, true));

// Every byte readable in its cell: the cells are as wide as the widest byte
// needs, all alike, and never narrower than the form's 26 pixels.
TEST_F(EditorTest, RawTableShowsEveryByteWhole)
{
    // A desktop whose header font lets columns be as narrow as 26 pixels.
    dialog->m_dataTable->horizontalHeader()->setMinimumSectionSize(26);
    // Four circuits fill more rows of the table with real bytes.
    Holds(Description(4));
    Open();
    dialog->m_dataTab->setCurrentIndex(1);
    const QTableWidget* table = dialog->m_dataTable;
    ASSERT_EQ(table->rowCount(), 16);
    ASSERT_EQ(table->columnCount(), 32);
    // Bytes of the circuit pages, among them some of the widest digits.
    EXPECT_EQ(table->item(4, 15)->text(), "BE");
    EXPECT_EQ(table->item(4, 11)->text(), "C3");
    EXPECT_GE(table->columnWidth(0), 26);
    for (int column = 0; column < table->columnCount(); ++column)
        EXPECT_EQ(table->columnWidth(column), table->columnWidth(0)) << column;
    // Cut cells are counted, and only the first failure is kept, so a layout fault yields one
    // message rather than 512.
    int cut = 0;
    ::testing::AssertionResult first = ::testing::AssertionSuccess();
    for (int row = 0; row < table->rowCount(); ++row) {
        EXPECT_EQ(table->rowHeight(row), 26);
        for (int column = 0; column < table->columnCount(); ++column) {
            const ::testing::AssertionResult whole = ShowsWhole(*table, table->model()->index(row, column));
            // cut++ == 0 is true only for the first cut cell.
            if (!whole && cut++ == 0)
                first = whole;
        }
    }
    EXPECT_EQ(cut, 0) << "cells cut, the first: " << first.message();
}

// The controller's details and its signature both reach the form.
TEST_F(EditorTest, ShowsTheControllersSignature)
{
    Holds(Description(2));
    Open();
    EXPECT_EQ(dialog->m_ctrlConnection->text(), "10.231.0.2");
    EXPECT_EQ(dialog->m_ctrlModel->text(), "VANT-NWLU4");
    EXPECT_EQ(dialog->m_ctrlUserName->text(), "Line 1");
    EXPECT_TRUE(dialog->m_readButton->isEnabled());
    EXPECT_TRUE(dialog->m_writeButton->isEnabled());
    EXPECT_EQ(dialog->m_uniqueIdLabel->text(), "2301020304050607");
    EXPECT_EQ(dialog->m_vendorEdit->text(), "Norvake");
    EXPECT_EQ(dialog->m_modelEdit->text(), "RL-100");
    EXPECT_EQ(dialog->m_serialEdit->text(), "SN42");
    ASSERT_EQ(dialog->m_circuitsTab->count(), 2);
    EXPECT_EQ(dialog->m_circuitsTab->tabText(0), "Circuit 1");
    EXPECT_EQ(dialog->m_circuitsTab->tabText(1), "Circuit 2");
    EXPECT_EQ(Circuit(1)->m_description->text(), "C2");
    // The second circuit's power shows as a whole number of mW.
    EXPECT_EQ(Circuit(1)->m_ledMaxDCPower->value(), 79);
    EXPECT_EQ(dialog->m_dataTab->currentIndex(), 0);
    // The image re-encoded from the form is the lighthead's own.
    for (int page = 0; page < 16; ++page)
        EXPECT_EQ(*dialog->Signature().GetPageQ(page), *Eeprom().lighthead.GetPageQ(page)) << page;
}

// The number of circuit pages follows the description through reads, appends and removals.
TEST_F(EditorTest, CircuitPagesFollowTheDescription)
{
    Holds(Description(5));
    Open();
    ASSERT_EQ(dialog->m_circuitsTab->count(), 5);
    QWidget* first = dialog->m_circuitsTab->widget(0);
    // Only the lighthead image changes; the read button copies it into the controller's signature.
    Eeprom().lighthead = ImageOf(Description(3));
    dialog->m_readButton->click();
    // Exactly one transaction was begun, and it was a lighthead read.
    EXPECT_EQ(Eeprom().begun, std::vector<int>{kReadLighthead});
    // The dialog is enabled again once the read is over.
    EXPECT_TRUE(dialog->isEnabled());
    ASSERT_EQ(dialog->m_circuitsTab->count(), 3);
    EXPECT_EQ(dialog->m_circuitsTab->widget(0), first); // the last pages went, the first stayed
    EXPECT_EQ(dialog->m_circuitsTab->tabText(2), "Circuit 3");

    dialog->m_addButton->click();
    EXPECT_EQ(dialog->m_circuitsTab->tabText(3), "Circuit 4");
    // An appended circuit starts with the form's defaults.
    EXPECT_EQ(Circuit(3)->n_serialCount->value(), 1);
    // Five clicks remove four pages; the extra click on none still leaves 0.
    for (int i = 0; i < 5; ++i)
        dialog->m_removeButton->click();
    EXPECT_EQ(dialog->m_circuitsTab->count(), 0);
}

// Begin returns false, so the editor never waits. It reloads from the unchanged signature 0, which
// holds two circuits, and the four-circuit lighthead image is not shown.
TEST_F(EditorTest, RefusedReadKeepsWhatTheControllerHolds)
{
    Holds(Description(2));
    Open();
    Eeprom().acceptReads = false;
    Eeprom().lighthead = ImageOf(Description(4));
    dialog->m_vendorEdit->setText("Edited");
    dialog->m_readButton->click();
    EXPECT_EQ(Eeprom().waits, 0);
    EXPECT_EQ(dialog->m_vendorEdit->text(), "Norvake");
    EXPECT_EQ(dialog->m_circuitsTab->count(), 2);
}

// Editing the form and switching to the raw page shows its encoding; going
// back shows the values as the layout stores them.
TEST_F(EditorTest, FormToSignatureAndBack)
{
    // No signature and no controller, so the editing starts from the blank image.
    Eeprom().hasSignature = false;
    dialog->SetController(ILuController());
    dialog->m_vendorEdit->setText("Norvake");
    dialog->m_addButton->click();
    CCircuitWidget& form = *Circuit(0);
    form.m_description->setText("RED");
    form.m_userData->setValue(0x1234);
    form.n_serialCount->setValue(4);
    form.m_parallelCount->setValue(2);
    form.m_ledTypeId->setValue(7);
    form.m_ledWavelength->setValue(63);
    form.m_ledUf->setValue(1.9);
    form.m_ledRf->setValue(4.0);
    form.m_ledMaxDCCurrent->setValue(30);
    form.m_maxPulsedCurrent->setValue(4000);
    form.m_ledMaxDCPower->setValue(78.6);
    form.m_ledRCThermal->setValue(36404); // stored in steps of 10 us
    form.m_ledMaxOnTime->setValue(500000);

    // Switching to the raw page encodes the form.
    dialog->m_dataTab->setCurrentIndex(1);
    // Byte 6 of page 0 is 1 with one circuit added; in the blank image it is 0.
    EXPECT_EQ(RawRow(*dialog, 0).at(6), 1);
    // The vendor text sits at the start of page 1, followed by zero bytes.
    EXPECT_EQ(RawRow(*dialog, 1).left(8), QByteArray("Norvake\0", 8));
    EXPECT_EQ(RawRow(*dialog, 4).toHex(' ').toUpper(), RedCircuitPage().toHex(' ').toUpper());
    // Each cell shows one byte as two upper-case hex digits, with a leading zero where needed.
    EXPECT_EQ(dialog->m_dataTable->item(4, 5)->text(), "0F");
    // Page 5 stays all zero, because no second circuit was added.
    EXPECT_EQ(RawRow(*dialog, 5), QByteArray(32, '\0'));

    dialog->m_dataTab->setCurrentIndex(0);
    // Going back shows 78.6 mW as the stored 79.
    EXPECT_EQ(form.m_ledMaxDCPower->value(), 79);
    EXPECT_EQ(form.m_ledRCThermal->value(), 36404); // the form keeps what was typed
    // The editor's own signature holds the same page 4 as the raw table.
    EXPECT_EQ(dialog->Signature().GetPageQ(4)->toHex(), RedCircuitPage().toHex());
}

// What a lighthead's text cannot hold is refused where it is typed or
// pasted, so that the image holds what the form shows.
struct EnteredText
{
    // Case name, also used for printing and for the test name.
    const char* name;
    QString input;
    // Decides whether Enter inserts the text in one call or sends one key event per character.
    bool pasted; // all at once, else one key at a time
    // What the field must show afterwards; empty when the whole paste is refused.
    QString shown;
};

void PrintTo(const EnteredText& text, std::ostream* out)
{
    *out << text.name;
}

class EditorTexts : public EditorTest, public ::testing::WithParamInterface<EnteredText>
{
protected:
    // A paste inserts the whole string at once. Typing sends a key click carrying each character
    // as its text, so the field's checks see one character at a time.
    static void Enter(QLineEdit& edit, const EnteredText& text)
    {
        if (text.pasted) {
            edit.insert(text.input);
            return;
        }
        for (const QChar character : text.input)
            QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, QString(character), Qt::NoModifier);
    }
};

TEST_P(EditorTexts, TheImageHoldsWhatTheFieldShows)
{
    const EnteredText& text = GetParam();
    Eeprom().hasSignature = false;
    dialog->SetController(ILuController());
    dialog->m_addButton->click();
    // Each text with the page and the bytes of that page that hold it.
    struct Field
    {
        QLineEdit* edit;
        int page;
        int from;
        int size;
    };
    // The three texts take 31 bytes at the start of pages 1 to 3, and the circuit description
    // takes 8 bytes from byte 23 of page 4.
    const Field fields[] = {{dialog->m_vendorEdit, 1, 0, 31},
                            {dialog->m_modelEdit, 2, 0, 31},
                            {dialog->m_serialEdit, 3, 0, 31},
                            {Circuit(0)->m_description, 4, 23, 8}};
    for (const Field& field : fields) {
        Enter(*field.edit, text);
        EXPECT_EQ(field.edit->text().toStdU16String(), text.shown.toStdU16String())
            << field.edit->objectName().toStdString();
    }

    dialog->m_dataTab->setCurrentIndex(1);
    // The expected bytes are the shown text in Latin-1, padded with zeros to the size of the
    // field.
    const QByteArray held = text.shown.toLatin1();
    for (const Field& field : fields) {
        EXPECT_EQ(RawRow(*dialog, field.page).mid(field.from, field.size).toHex(' ').toStdString(),
                  (held + QByteArray(field.size - held.size(), '\0')).toHex(' ').toStdString())
            << field.edit->objectName().toStdString();
    }
    // After the round trip through the raw page, each field still shows the same text.
    dialog->m_dataTab->setCurrentIndex(0);
    for (const Field& field : fields)
        EXPECT_EQ(field.edit->text().toStdU16String(), text.shown.toStdU16String())
            << field.edit->objectName().toStdString();
}

// Typed characters beyond Latin-1 are dropped one by one and the rest are kept, including a
// question mark. A paste holding any character beyond Latin-1, or a zero, is refused whole and
// leaves the field empty. The first and last byte values pass when pasted.
INSTANTIATE_TEST_SUITE_P(
    Latin1, EditorTexts,
    ::testing::Values(
        EnteredText{"TypedBeyondLatin1",
                    QString::fromUtf8("\xC3\xA9\xE2\x82\xAC"
                                      "x"),
                    false, QString::fromUtf8("\xC3\xA9x")},
        EnteredText{"PastedBeyondLatin1",
                    QString::fromUtf8("\xC3\xA9\xE2\x82\xAC"
                                      "x"),
                    true, QString()},
        EnteredText{"TypedQuestionMarkIsKept", QString::fromUtf8("\xC3\xA9?x"), false, QString::fromUtf8("\xC3\xA9?x")},
        EnteredText{"TypedLastLatin1AndFirstBeyond", QString::fromUtf8("a\xC3\xBF\xC4\x80"), false,
                    QString::fromUtf8("a\xC3\xBF")},
        EnteredText{"PastedFirstAndLastByte", QString::fromLatin1("\x01\xFF"), true, QString::fromLatin1("\x01\xFF")},
        EnteredText{"PastedFirstBeyondLatin1", QString::fromUtf8("a\xC4\x80"), true, QString()},
        EnteredText{"PastedZero", QString::fromLatin1("a\0b", 3), true, QString()}),
    [](const ::testing::TestParamInfo<EnteredText>& info) { return std::string(info.param.name); });

// A signature that has an id but lacks pages counts as empty, so even the id label stays blank.
TEST_F(EditorTest, AnIncompleteSignatureShowsAnEmptyForm)
{
    Holds(Description(2));
    Eeprom().signature.SetId(Eeprom().lighthead.GetIdQ()); // pages not yet read
    Open();
    EXPECT_EQ(dialog->m_uniqueIdLabel->text(), "");
    EXPECT_EQ(dialog->m_vendorEdit->text(), "");
    EXPECT_EQ(dialog->m_circuitsTab->count(), 0);

    // A read that stays incomplete while the form page is current leaves the
    // raw table without cells.
    Eeprom().readPages = 5;
    dialog->m_readButton->click();
    EXPECT_EQ(dialog->m_dataTable->rowCount(), 16);
    // The table keeps its 16 rows but holds no items.
    EXPECT_EQ(dialog->m_dataTable->item(0, 0), nullptr);
    EXPECT_FALSE(dialog->Signature().ArePagesFull());
}

} // namespace
} // namespace lucor::test
