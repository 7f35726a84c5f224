/*
 * Runs the modal open and save file dialogs, placed on the parent's screen, and builds the
 * critical message boxes that explain a failed load or save. Chosen is the path both dialogs
 * share: it places and runs the dialog and records the chosen file's folder in the caller's
 * variable. The failure reports look at the file again themselves, by reopening it or creating a
 * trial file under its name, to tell which step failed.
 */
#include "main/FileDialogs.h"

#include "files/CXmlFileReader.h"
#include "main/DialogPlacement.h"
#include "platform/RegularFile.h"
#include "platform/SaveReplacing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace lucor {

namespace {

QString Chosen(QFileDialog& dialog, QString& folder)
{
    PlaceOnParentScreen(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    // Only the first selection counts, and its absolute folder becomes where the next dialog
    // starts, so choosing data/a.xml sets folder to that data folder's full path.
    const QString file = dialog.selectedFiles().constFirst();
    folder = QFileInfo(file).absolutePath();
    return file;
}

} // namespace

QString AskOpenFileName(QWidget* parent, const QString& caption, QString& folder, const QString& filter)
{
    QFileDialog dialog(parent, caption, folder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({filter, QCoreApplication::translate("FileDialogs", "All files (*)")});
    return Chosen(dialog, folder);
}

QString AskSaveFileName(QWidget* parent, const QString& caption, QString& folder, const QString& filter,
                        const QString& suffix)
{
    // The filter goes to the constructor alone, so the save dialog offers only the type's own
    // filter, while the open dialog also offers all files.
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(suffix);
    return Chosen(dialog, folder);
}

void ShowFileFailure(QWidget* parent, const QString& title, const QString& what, const QString& file,
                     const QString& reason)
{
    QMessageBox::critical(parent, title,
                          what + QLatin1Char('\n') + QDir::toNativeSeparators(file) + QLatin1Char('\n') + reason,
                          QMessageBox::Ok);
}

void ShowLoadFailure(QWidget* parent, const QString& title, const QString& file, const XmlFileKind& kind,
                     const QString& otherReason)
{
    QString reason = otherReason;
    CRegularFile device(file);
    CXmlFileReader reader;
    if (!device.open(QIODevice::ReadOnly | QIODevice::Text))
        reason = device.errorString();
    else if (!reader.Check(&device, kind))
        reason = reader.errorString();
    // The headline is always the fixed open failure whatever the reason, and the title is the
    // caller's.
    ShowFileFailure(parent, title, QCoreApplication::translate("FileDialogs", "Could not open file!"), file, reason);
}

void ShowSaveFailure(QWidget* parent, const QString& title, const QString& file, const QString& writeReason)
{
    // A trial file that is never committed: nothing under the name changes.
    CRegularSaveFile trial(file);
    // When even a trial file cannot be created under the name, the system's create error says more
    // than the library's write reason.
    if (!trial.open(QIODevice::WriteOnly)) {
        ShowFileFailure(parent, title, QCoreApplication::translate("FileDialogs", "Could not create file!"), file,
                        trial.errorString());
        return;
    }
    trial.cancelWriting();
    ShowFileFailure(parent, title, QCoreApplication::translate("FileDialogs", "Could not write file!"), file,
                    writeReason);
}

void ShowSaveOutcome(QWidget* parent, const QString& title, const QString& file, const SaveOutcome& outcome)
{
    // Any failure other than Create is reported as a failed write.
    const QString what = outcome.failure == SaveFailure::Create
                             ? QCoreApplication::translate("FileDialogs", "Could not create file!")
                             : QCoreApplication::translate("FileDialogs", "Could not write file!");
    ShowFileFailure(parent, title, what, file, outcome.reason);
}

} // namespace lucor
