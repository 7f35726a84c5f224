#pragma once

// German number formats (decimal comma) for the C library and for Qt's
// default locale, for as long as the object lives. The machine may lack the
// locale; it is then built into a temporary folder.
#include <QByteArray>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace lucor::test {

class CGermanNumbers
{
public:
    CGermanNumbers()
    {
        if (!Activate() && m_folder.isValid()) {
            const std::string target = m_folder.filePath("de_DE.UTF-8").toStdString();
            const std::string command = "localedef -i de_DE -f UTF-8 '" + target + "' >/dev/null 2>&1";
            if (std::system(command.c_str()) == 0) {
                qputenv("LOCPATH", QFile::encodeName(m_folder.path()));
                Activate();
            }
        }
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    ~CGermanNumbers()
    {
        std::setlocale(LC_ALL, "C");
        qunsetenv("LOCPATH");
        QLocale::setDefault(QLocale::c());
    }
    CGermanNumbers(const CGermanNumbers&) = delete;
    CGermanNumbers& operator=(const CGermanNumbers&) = delete;

    // Whether the C library now writes a decimal comma.
    bool IsActive() const { return m_active; }

private:
    bool Activate()
    {
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
            return false;
        char text[8];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        m_active = std::string(text) == "1,5";
        return m_active;
    }

    QTemporaryDir m_folder;
    bool m_active = false;
};

} // namespace lucor::test
