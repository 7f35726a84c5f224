// The signature editor's side of the controller: its identity, reading the
// lighthead's signature and writing it back page by page.
#include "tools/CDidDlg.h"

#include "main/ClientDefs.h"
#include "main/DeviceText.h"
#include "main/TransactionPoll.h"
#include "model/CDIDLightheadFormat.h"

#include <QMessageBox>
#include <QStringList>

namespace lucor {

namespace {

constexpr int kReplyBufferSize = 256;
constexpr char kEndMarker[] = "U!";
constexpr int kEndMarkerSize = sizeof(kEndMarker) - 1;
const QByteArray kPageWritten("UL#0");
constexpr qint64 kPageTimeoutMs = 10000;

// "UL#" page "#" the page's 32 bytes as lower-case hexadecimal digits, CR.
QByteArray PageCommand(int page, const QByteArray& bytes)
{
    return "UL#" + QByteArray::number(page) + '#' + bytes.toHex() + '\r';
}

} // namespace

void CDidDlg::SetController(const ILuController& controller)
{
    m_controller = controller;
    if (!m_controller.IsNull() && !m_controller.GetSignature(0).IsNull()) {
        m_ctrlConnection->setText(FromDevice(m_controller.GetConnectionParam(0)));
        m_ctrlModel->setText(FromDevice(m_controller.GetControllerModel()));
        m_ctrlUserName->setText(FromDevice(m_controller.GetUserDefinedName()));
    } else {
        // No controller selected is treated like one without a signature:
        // there is nothing to read from or write to.
        ShowNotConnected();
    }
    RefreshSignature();
}

void CDidDlg::ShowNotConnected()
{
    m_ctrlConnection->setText(tr("Not Connected"));
    m_ctrlModel->clear();
    m_ctrlUserName->clear();
    m_controller = ILuController();
    m_readButton->setEnabled(false);
    m_writeButton->setEnabled(false);
    m_signature.Init(EEPROM_FAMILY_16_PAGES);
}

void CDidDlg::RefreshSignature()
{
    if (!m_controller.IsNull()) {
        ILuSignatureInterface signature;
        if (m_controller.GetSignatureCount() > 0)
            signature = m_controller.GetSignature(0);
        if (!signature.IsNull()) {
            m_signature.CopyFrom(&signature);
            m_readIncomplete = !m_signature.ArePagesFull();
        } else {
            // The library drops a signature it could not read in full: the
            // views keep the image shown before, which is not the lighthead's.
            m_readIncomplete = true;
        }
    }
    SignatureToForm();
    UpdateRawTab();
    m_dataTab->setCurrentIndex(0);
}

bool CDidDlg::ReadEEPROM()
{
    const bool read =
        !m_controller.IsNull() && m_controller.BeginTransaction(kReadLighthead) && m_controller.WaitForTransaction();
    RefreshSignature();
    return read;
}

void CDidDlg::OnReadEEPROM()
{
    setEnabled(false);
    repaint();
    ReadEEPROM();
    setEnabled(true);
}

void CDidDlg::OnWriteEEPROM()
{
    if (!ConfirmWrite())
        return;
    setEnabled(false);
    repaint();
    ViewToSignature();
    const int pages = m_signature.GetPagesCount();
    WriteEEPROM();
    ReadEEPROM();
    setEnabled(true);
    if (m_failedPages.empty())
        return;
    QStringList failed;
    for (int page : m_failedPages)
        failed << QString::number(page);
    QMessageBox::warning(this, tr("LucorClient"),
                         tr("The digital lighthead signature was not written completely.\n"
                            "Pages the lighthead did not confirm: %1 (of %2 pages).")
                             .arg(failed.join(QStringLiteral(", ")), QString::number(pages)));
}

bool CDidDlg::ConfirmWrite()
{
    QString text = tr("Write new digital lighthead signature?\n");
    if (m_readIncomplete) {
        // The views show a blank image, not the lighthead's: say what replaces it.
        CEepromSignature pending = m_signature;
        ViewInto(pending);
        CDIDLightheadFormat description;
        description.ReadFromSignature(pending);
        text += tr("\nThe lighthead's signature was not read completely, so the editor does not show what the "
                   "lighthead holds.\nWriting replaces all %1 pages of the lighthead with: vendor \"%2\", model "
                   "\"%3\", serial number \"%4\", %5 circuits.\n")
                    .arg(QString::number(pending.GetPagesCount()), FromDevice(description.vendor),
                         FromDevice(description.model), FromDevice(description.serial_number),
                         QString::number(description.circuits.size()));
    }
    return QMessageBox::question(this, tr("LucorClient"), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::NoButton) == QMessageBox::Yes;
}

bool CDidDlg::WriteEEPROM()
{
    m_failedPages.clear();
    for (int page = 0; page < m_signature.GetPagesCount(); ++page) {
        if (!WritePage(page))
            m_failedPages.push_back(page);
    }
    return m_failedPages.empty();
}

bool CDidDlg::WritePage(int page)
{
    const QByteArray* bytes = m_signature.GetPageQ(page);
    if (m_controller.IsNull() || !bytes || bytes->size() != m_signature.GetPagesSize())
        return false;
    const QByteArray command = PageCommand(page, *bytes);
    // The library copies the reply without a terminating zero, and nothing
    // when the wait fails: only a fresh zero-filled buffer, searched within
    // its size, tells this page's answer from anything else.
    QByteArray reply(kReplyBufferSize, '\0');
    m_controller.SetBuffersForRawSend(command.constData(), command.size(), reply.data(), reply.size(), kEndMarker,
                                      kEndMarkerSize);
    if (!m_controller.BeginTransaction(kRawSend)) {
        // Not started: the library must not keep pointers into these buffers.
        m_controller.SetBuffersForRawSend(nullptr, 0, nullptr, 0, nullptr, 0);
        return false;
    }
    return AwaitTransaction(m_controller, kPageTimeoutMs) && m_controller.WaitForTransaction() &&
           reply.contains(kPageWritten);
}

} // namespace lucor
