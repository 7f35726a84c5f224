// The signature editor's views of its local image, its circuit pages and its
// definition files.
#include "tools/CDidDlg.h"

#include "files/CDIDLightheadXMLReader.h"
#include "files/CDIDLightheadXMLWriter.h"
#include "main/CDeviceTextValidator.h"
#include "main/DeviceText.h"
#include "main/FileDialogs.h"
#include "model/CDIDLightheadFormat.h"
#include "platform/RegularFile.h"
#include "platform/SaveReplacing.h"
#include "tools/CCircuitWidget.h"
#include "tools/CircuitFormFields.h"

#include <QHeaderView>

namespace lucor {

namespace {

// Indices of the data tab's pages; ViewInto treats every index but kRawPage as the form.
constexpr int kFormPage = 0;
constexpr int kRawPage = 1;
// Pixel size of a raw cell: the height of every row, and the least width of every byte column.
constexpr int kCellSize = 26;

QString ByteText(unsigned char byte)
{
    // Two upper-case hexadecimal digits, zero-padded: 10 gives "0A", 255 gives "FF".
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

// One width for every column: the form's cell size, or what the widest byte
// needs in the font at hand (the grid line included).
int RawCellWidth(const QTableWidget& table)
{
    int width = kCellSize;
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int column = 0; column < table.columnCount(); ++column) {
            // Each cell's size hint is measured after its text is set, so the widest byte decides;
            // the grid line adds one pixel when shown.
            const int needed = table.sizeHintForIndex(table.model()->index(row, column)).width();
            width = qMax(width, needed + (table.showGrid() ? 1 : 0));
        }
    }
    return width;
}

// A cell that is missing or holds no hexadecimal number counts as 0.
char CellByte(const QTableWidgetItem* cell)
{
    bool ok = false;
    // Parsed as hexadecimal and cut to its low byte: "1FF" gives 0xFF, while "G1" or an empty cell
    // gives 0.
    const unsigned value = cell ? cell->text().toUInt(&ok, 16) : 0;
    return static_cast<char>(ok ? value & 0xFF : 0);
}

} // namespace

CDidDlg::CDidDlg(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), m_lastFolder(QStringLiteral(".")),
      m_fileFilter(tr("Lucor lighthead signature files (*.lucor_did)"))
{
    setupUi(this);
    // The header's own minimum follows the font's widest glyph and would
    // widen the byte columns beyond their cell size.
    m_dataTable->horizontalHeader()->setMinimumSectionSize(kCellSize);
    // One validator, owned by the dialog, serves all three text fields.
    auto* texts = new CDeviceTextValidator(this);
    for (QLineEdit* edit : {m_vendorEdit, m_modelEdit, m_serialEdit})
        edit->setValidator(texts);
    connect(m_readButton, &QPushButton::clicked, this, &CDidDlg::OnReadEEPROM);
    connect(m_writeButton, &QPushButton::clicked, this, &CDidDlg::OnWriteEEPROM);
    connect(m_openButton, &QPushButton::clicked, this, &CDidDlg::OnOpenFile);
    connect(m_saveButton, &QPushButton::clicked, this, &CDidDlg::OnSaveFile);
    connect(m_addButton, &QPushButton::clicked, this, &CDidDlg::AddCircuit);
    connect(m_removeButton, &QPushButton::clicked, this, &CDidDlg::RemoveCircuit);
    // Any switch of tab writes the form into the image and rebuilds the raw table from it.
    connect(m_dataTab, &QTabWidget::currentChanged, this, &CDidDlg::RawTabUpdate);
    // The dialog opens with no circuit pages, whatever the designer form holds.
    while (m_circuitsTab->count() > 0)
        RemoveCircuit();
}

void CDidDlg::AddCircuit()
{
    // Pages are named by position from count + 1, so the page added after two pages is "Circuit
    // 3".
    m_circuitsTab->addTab(new CCircuitWidget(this), tr("Circuit %1").arg(m_circuitsTab->count() + 1));
}

void CDidDlg::RemoveCircuit()
{
    // Only the last page goes; with no pages the call does nothing.
    const int last = m_circuitsTab->count() - 1;
    if (last < 0)
        return;
    QWidget* page = m_circuitsTab->widget(last);
    m_circuitsTab->removeTab(last);
    // removeTab leaves the widget alive, so it is deleted here.
    delete page;
}

CCircuitWidget* CDidDlg::CircuitPage(int index) const
{
    // Null if the page at index is not a circuit page.
    return qobject_cast<CCircuitWidget*>(m_circuitsTab->widget(index));
}

void CDidDlg::RawTabUpdate(int)
{
    FormToSignature();
    UpdateRawTab();
}

void CDidDlg::SignatureToForm()
{
    // An image short of pages clears every field and drops all circuit pages rather than decoding
    // partial data.
    if (!m_signature.ArePagesFull()) {
        m_uniqueIdLabel->clear();
        m_vendorEdit->clear();
        m_modelEdit->clear();
        m_serialEdit->clear();
        while (m_circuitsTab->count() > 0)
            RemoveCircuit();
        return;
    }
    // An image without the "LDID" mark is shown as far as it decodes.
    CDIDLightheadFormat description;
    description.ReadFromSignature(m_signature);
    m_uniqueIdLabel->setText(FromDevice(description.id));
    m_vendorEdit->setText(FromDevice(description.vendor));
    m_modelEdit->setText(FromDevice(description.model));
    m_serialEdit->setText(FromDevice(description.serial_number));
    const int circuits = static_cast<int>(description.circuits.size());
    // Pages are added or removed at the end until their number matches the decoded circuits, so
    // existing pages are reused and only refilled.
    while (m_circuitsTab->count() != circuits) {
        if (m_circuitsTab->count() > circuits)
            RemoveCircuit();
        else
            AddCircuit();
    }
    for (int k = 0; k < circuits; ++k)
        CircuitToForm(description.circuits[k], *CircuitPage(k));
}

void CDidDlg::FormToSignature()
{
    FormInto(m_signature);
}

void CDidDlg::FormInto(CEepromSignature& signature) const
{
    // The unique id is only shown as a label and is never written back; circuits go in tab order.
    CDIDLightheadFormat description;
    description.vendor = ToDevice(m_vendorEdit->text());
    description.model = ToDevice(m_modelEdit->text());
    description.serial_number = ToDevice(m_serialEdit->text());
    for (int k = 0; k < m_circuitsTab->count(); ++k)
        description.circuits.push_back(FormToCircuit(*CircuitPage(k)));
    description.WriteToSignature(signature);
}

void CDidDlg::UpdateRawTab()
{
    // Clearing keeps the row and column counts, so an incomplete image leaves an empty grid of the
    // old shape.
    if (!m_signature.ArePagesFull()) {
        m_dataTable->clearContents();
        return;
    }
    const int pages = m_signature.GetPagesCount();
    const int size = m_signature.GetPagesSize();
    // Rows and columns follow the image's page count and page size; existing cells are reused and
    // only missing ones are created.
    m_dataTable->setRowCount(pages);
    m_dataTable->setColumnCount(size);
    for (int row = 0; row < pages; ++row) {
        m_dataTable->setRowHeight(row, kCellSize);
        const QByteArray& page = *m_signature.GetPageQ(row);
        for (int column = 0; column < size; ++column) {
            QTableWidgetItem* cell = m_dataTable->item(row, column);
            if (!cell) {
                cell = new QTableWidgetItem;
                m_dataTable->setItem(row, column, cell);
            }
            cell->setText(ByteText(static_cast<unsigned char>(page.at(column))));
        }
    }
    // Measured once all texts are set, then applied to every column so the grid stays even.
    const int width = RawCellWidth(*m_dataTable);
    for (int column = 0; column < size; ++column)
        m_dataTable->setColumnWidth(column, width);
}

void CDidDlg::RawTabToSignature()
{
    RawTabInto(m_signature);
}

void CDidDlg::RawTabInto(CEepromSignature& signature) const
{
    for (int row = 0; row < signature.GetPagesCount(); ++row) {
        QByteArray page(signature.GetPagesSize(), '\0');
        // Rows beyond the table and empty cells give 0 bytes.
        for (int column = 0; column < page.size(); ++column)
            page[column] = CellByte(m_dataTable->item(row, column));
        signature.SetPage(row, page);
    }
    // The CRC is recomputed after all pages are set, so hand-edited bytes leave a consistent
    // image.
    signature.UpdateCRC();
}

void CDidDlg::ViewToSignature()
{
    ViewInto(m_signature);
}

void CDidDlg::ViewInto(CEepromSignature& signature) const
{
    // The view on screen decides which one the image is taken from.
    if (m_dataTab->currentIndex() == kRawPage)
        RawTabInto(signature);
    else
        FormInto(signature);
}

void CDidDlg::OnOpenFile()
{
    const QString fileName =
        AskOpenFileName(this, tr("Open digital lighthead signature from file"), m_lastFolder, m_fileFilter);
    if (fileName.isEmpty())
        return;
    // A file that does not read leaves the image and the views as they were.
    const QString title = tr("Open lighthead signature...");
    CRegularFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ShowFileFailure(this, title, tr("Could not open file!"), fileName, file.errorString());
        return;
    }
    CDIDLightheadFormat description;
    CDIDLightheadXMLReader reader(&description);
    if (!reader.Read(&file)) {
        ShowFileFailure(this, title, tr("Could not open file!"), fileName, reader.errorString());
        return;
    }
    // The file's description replaces the whole image, and both views are rebuilt from it.
    description.WriteToSignature(m_signature);
    // What the views show now is the file's, not a blank left by a short read.
    m_readIncomplete = false;
    UpdateRawTab();
    SignatureToForm();
}

void CDidDlg::OnSaveFile()
{
    const QString fileName = AskSaveFileName(this, tr("Save digital lighthead signature to file"), m_lastFolder,
                                             m_fileFilter, QStringLiteral("lucor_did"));
    if (fileName.isEmpty())
        return;
    // The image is first taken from whichever view is shown, so the edits in that view are what
    // gets saved.
    ViewToSignature();
    const QString title = tr("Save lighthead signature...");
    CDIDLightheadFormat description;
    // An image that does not decode as a lighthead description is not saved at all.
    if (!description.ReadFromSignature(m_signature)) {
        ShowFileFailure(this, title, tr("Could not write file!"), fileName,
                        tr("The signature holds no valid lighthead description."));
        return;
    }
    CDIDLightheadXMLWriter writer(&description);
    // SaveReplacing calls the lambda with the open file; a false return hands back the reason for
    // the failure.
    const SaveOutcome saved =
        SaveReplacing(fileName, QIODevice::WriteOnly | QIODevice::Text, [&writer](QIODevice& file, QString& reason) {
            if (writer.Write(&file))
                return true;
            reason = tr("The description holds characters that the file cannot hold.");
            return false;
        });
    // Only a failed save is reported; a successful one shows nothing.
    if (!saved.Saved())
        ShowSaveOutcome(this, title, fileName, saved);
}

} // namespace lucor
