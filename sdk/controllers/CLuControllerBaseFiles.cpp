// Lighthead definition files and parameter files of a controller.
#include "controllers/CLuControllerBase.h"

#include "files/CDIDLightheadXMLReader.h"
#include "files/CParamsXMLReader.h"
#include "files/CParamsXMLWriter.h"
#include "model/CDIDLighthead.h"
#include "model/CDIDLightheadFormat.h"
#include "platform/RegularFile.h"
#include "platform/SaveReplacing.h"

#include <QFile>

namespace lucor {

namespace {

// Paths cross the library as UTF-8. One that is not, or that the system's
// file-name encoding would not give back byte for byte, would open another
// file than the one named; it names none, and the name stays empty.
QString FilePath(const std::string& path)
{
    const QByteArray bytes(path.data(), static_cast<int>(path.size()));
    const QString name = QString::fromUtf8(bytes);
    if (name.toUtf8() != bytes || QFile::encodeName(name) != bytes)
        return QString();
    return name;
}

} // namespace

bool CLuControllerBase::InitFirstLighthead(const CDIDLightheadFormat& format)
{
    if (!m_lightheads.empty() && !dynamic_cast<CDIDLighthead*>(m_lightheads.front().get()))
        ClearLightheads();
    if (m_lightheads.empty())
        m_lightheads.emplace_back(new CDIDLighthead);
    auto* lighthead = static_cast<CDIDLighthead*>(m_lightheads.front().get());
    const bool initialised = lighthead->Init(0, format);
    if (!initialised)
        ClearLightheads();
    return initialised;
}

bool CLuControllerBase::LoadLightheadDefFromFile(const std::string& path)
{
    if (IsLightheadAutoDetectable())
        return false;
    CRegularFile file(FilePath(path));
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    CDIDLightheadFormat format;
    CDIDLightheadXMLReader reader(&format);
    if (!reader.Read(&file))
        return false;
    return InitFirstLighthead(format);
}

// The old file stays in place until the new one is complete.
bool CLuControllerBase::SaveParamsToFile(const std::string& path)
{
    const QString name = FilePath(path);
    if (name.isEmpty())
        return false;
    CParamsXMLWriter writer(this);
    return SaveReplacing(name, QIODevice::WriteOnly | QIODevice::Text, [&writer](QIODevice& file, QString&) {
               return writer.Write(&file);
           }).Saved();
}

bool CLuControllerBase::LoadParamsFromFile(const std::string& path)
{
    CRegularFile file(FilePath(path));
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    CParamsXMLReader reader(this);
    return reader.Read(&file);
}

} // namespace lucor
