#pragma once

#include <QFile>
#include <QSaveFile>

namespace lucor {

// Files that the system opens by name are regular files only. A pipe would
// hold the open until another program took its far end, a device the read
// or the write, and neither is a document; a folder is not one either.

// A file whose open refuses any other kind, without waiting: false, with the
// reason in errorString(). Opened for writing, a regular file is truncated
// only once it is known to be one.
class CRegularFile : public QFile
{
public:
    using QFile::QFile;
    using QFile::open;
    bool open(OpenMode mode) override;
};

// A file saved in place of the one under its name, refused when that name
// holds anything other than a regular file (nothing is then replaced).
class CRegularSaveFile : public QSaveFile
{
public:
    using QSaveFile::QSaveFile;
    bool open(OpenMode mode) override;
};

} // namespace lucor
