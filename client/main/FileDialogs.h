#pragma once

#include <QString>

class QWidget;

namespace lucor {

struct SaveOutcome;
struct XmlFileKind;

// The file dialogs of the program's file commands. A chosen file's folder
// becomes folder, where the next dialog starts; a cancelled dialog returns
// an empty name and leaves folder alone.

// Offers the type's own filter first, then all files.
QString AskOpenFileName(QWidget* parent, const QString& caption, QString& folder, const QString& filter);
// Adds the suffix (without its dot) to a name typed without one, so that the
// file shows in the type's open dialog; an existing file is asked about
// under the name it will have.
QString AskSaveFileName(QWidget* parent, const QString& caption, QString& folder, const QString& filter,
                        const QString& suffix);

// A critical message box: what failed, the file and why.
void ShowFileFailure(QWidget* parent, const QString& title, const QString& what, const QString& file,
                     const QString& reason);

// A file that the library did not load: why, by the system's reason when it
// cannot be opened, the reader's when it does not read as a document of the
// kind, and the other reason when it reads.
void ShowLoadFailure(QWidget* parent, const QString& title, const QString& file, const XmlFileKind& kind,
                     const QString& otherReason);
// A file that the library did not save: the system's reason when it cannot
// be created under this name, the write reason when it can.
void ShowSaveFailure(QWidget* parent, const QString& title, const QString& file, const QString& writeReason);
// A save of the program's own that failed: whether the file could not be
// created or not written, and why.
void ShowSaveOutcome(QWidget* parent, const QString& title, const QString& file, const SaveOutcome& outcome);

} // namespace lucor
