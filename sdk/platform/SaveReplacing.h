#pragma once

#include <QIODevice>
#include <QString>

#include <functional>

namespace lucor {

// Why a save did not replace the file: the file could not be created under
// its name, or what was written did not all reach it.
enum class SaveFailure
{
    None,
    Create,
    Write
};

struct SaveOutcome
{
    SaveFailure failure = SaveFailure::None;
    QString reason; // the system's, or the writer's own
    bool Saved() const { return failure == SaveFailure::None; }
};

// Puts the content into the file being saved. False when it could not; a
// writer that fails for a reason of its own (not the device's) says it in
// reason.
using SaveWriter = std::function<bool(QIODevice& file, QString& reason)>;

// The one way files are saved: the content goes to a new file beside the
// old one, which replaces it only when every write, the flush and the
// commit went through, and which keeps the old one's mode bits. On any
// failure the file under the name stays byte for byte as it was. A name
// that holds anything other than a regular file is refused.
SaveOutcome SaveReplacing(const QString& fileName, QIODevice::OpenMode mode, const SaveWriter& write);

} // namespace lucor
