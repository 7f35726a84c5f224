/*
 * Finds the program's data folders by walking up from a start folder, and builds file paths below
 * a base only from parts that cannot climb out or name another folder.
 */
#include "main/DataFolders.h"

#include <QDir>

#include <algorithm>

namespace lucor {

QString FindDataFolder(const QString& start, const QString& first, const QString& second, int levels)
{
    QDir dir(start);
    for (int level = 0; level < levels; ++level) {
        QDir candidate = dir;
        // Only the copy is changed, so a failed look leaves dir at this level for cdUp, and a
        // failed cd into second leaves candidate at first.
        if (candidate.cd(first)) {
            if (!second.isEmpty())
                candidate.cd(second);
            return candidate.absolutePath();
        }
        if (!dir.cdUp())
            break;
    }
    return QString();
}

bool IsPlainPathPart(const QString& part)
{
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
        return false;
    return std::none_of(part.begin(), part.end(), [](QChar c) {
        return c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control;
    });
}

QString PathBelow(const QString& base, const QStringList& parts)
{
    if (base.isEmpty() || parts.isEmpty() || !std::all_of(parts.begin(), parts.end(), IsPlainPathPart))
        return QString();
    return base + QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

} // namespace lucor
