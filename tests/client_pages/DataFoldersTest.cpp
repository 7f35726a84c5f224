// The folder search for the program's data, the page paths made from device
// texts, and the address texts of the terminal's destination.
#include "main/DataFolders.h"
#include "main/IpAddressText.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// Placed in the namespace that holds QString, so gtest finds it by argument-dependent lookup and
// prints failing QString values as quoted text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace lucor::test {
namespace {

// One FindDataFolder case: the folders to create, the start folder, the folder name to look for,
// its subfolder, and how many folders to search.
struct FolderCase
{
    const char* what;
    std::vector<const char*> folders; // made below the temporary folder
    const char* start;
    const char* first;
    const char* second;
    // The number of folders examined, the start included: 3 from r/x/y/bin checks bin, y and x; 5
    // from r/a/b/c/bin reaches r but not the root above it.
    int levels;
    const char* expected; // below the temporary folder; empty: nothing found
};

TEST(FolderSearch, LooksInTheProgramsFolderAndItsParentsOnly)
{
    // The cases show the rule: the first folder named first that is found ends the search. Its
    // second subfolder is returned if present, otherwise the folder itself. An empty second
    // returns the folder itself.
    const FolderCase cases[] = {
        {"beside the program",
         {"r/x/y/bin/defs/controllers"},
         "r/x/y/bin",
         "defs",
         "controllers",
         3,
         "r/x/y/bin/defs/controllers"},
        {"one folder up", {"r/x/y/defs/controllers"}, "r/x/y/bin", "defs", "controllers", 3, "r/x/y/defs/controllers"},
        {"two folders up", {"r/x/defs/lights"}, "r/x/y/bin", "defs", "lights", 3, "r/x/defs/lights"},
        {"three folders up is not searched", {"r/defs/controllers"}, "r/x/y/bin", "defs", "controllers", 3, ""},
        {"defs without its subfolder is taken itself",
         {"r/x/y/bin/defs"},
         "r/x/y/bin",
         "defs",
         "controllers",
         3,
         "r/x/y/bin/defs"},
        {"the nearest defs ends the search",
         {"r/x/y/bin/defs", "r/x/y/defs/controllers"},
         "r/x/y/bin",
         "defs",
         "controllers",
         3,
         "r/x/y/bin/defs"},
        {"help four folders up", {"r/doc"}, "r/a/b/c/bin", "doc", "", 5, "r/doc"},
        {"help five folders up is not searched", {"doc"}, "r/a/b/c/bin", "doc", "", 5, ""},
        {"nothing there", {"r/x/y/bin"}, "r/x/y/bin", "defs", "controllers", 3, ""},
    };
    // A fresh temporary root for each case, so folders from one case cannot satisfy another.
    for (const FolderCase& c : cases) {
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        // The start folder is created too, since it is not always among the case's folders.
        ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromLatin1(c.start)));
        for (const char* folder : c.folders)
            ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromLatin1(folder)));
        const QString found = FindDataFolder(root.filePath(QString::fromLatin1(c.start)), QString::fromLatin1(c.first),
                                             QString::fromLatin1(c.second), c.levels);
        // An empty expected text means nothing found, which is compared as an empty QString.
        const QString expected =
            *c.expected ? QDir(root.filePath(QString::fromLatin1(c.expected))).absolutePath() : QString();
        EXPECT_EQ(found, expected) << c.what;
    }
}

// A part is plain when it is non-empty, is neither "." nor "..", and has no slash, backslash or
// control character. This is why "..." and "<b>bold" pass but "</b>" fails.
TEST(PagePaths, NamesFromDevicesStayInsideTheirFolder)
{
    const struct
    {
        QString part;
        bool plain;
    } parts[] = {
        {"vantrel", true},
        {"VANT-NWLU4.htm", true},
        {"RL 630 (red)", true},
        {"...", true},
        {"<b>bold", true},
        {"", false},
        {".", false},
        {"..", false},
        {"</b>", false},
        {"/etc", false},
        {"a\\b", false},
        {"line\nbreak", false},
        {QString::fromLatin1("nul\0x", 5), false},
        {"del\x7f", false},
        {QChar(0x85), false},
    };
    for (const auto& p : parts)
        EXPECT_EQ(IsPlainPathPart(p.part), p.plain) << p.part.toStdString();

    // Parts are joined below the folder only when every part is plain.
    EXPECT_EQ(PathBelow("/opt/lucor/defs/controllers", {"vantrel", "VANT-NWLU4.htm"}),
              "/opt/lucor/defs/controllers/vantrel/VANT-NWLU4.htm");
    // One non-plain part makes the whole result empty, not a shortened path.
    EXPECT_EQ(PathBelow("/opt/lucor/defs/lights", {"..", "..", "secret.htm"}), "");
    EXPECT_EQ(PathBelow("/opt/lucor/defs/lights", {"Norvake", ""}), "");
    // No folder found: never a path from the root.
    EXPECT_EQ(PathBelow("", {"LucorSDK_API.chm"}), "");
    // With no parts there is no path, not the folder itself.
    EXPECT_EQ(PathBelow("/opt/lucor/doc", {}), "");
}

TEST(AddressTexts, DirectedBroadcastAndConversions)
{
    const struct
    {
        const char* address;
        const char* mask;
        const char* broadcast;
    } cases[] = {
        {"192.168.1.20", "255.255.255.0", "192.168.1.255"}, {"10.0.5.7", "255.0.0.0", "10.255.255.255"},
        {"10.231.0.2", "255.255.255.252", "10.231.0.3"},    {"172.16.4.1", "255.255.255.255", "172.16.4.1"},
        {"0.0.0.0", "0.0.0.0", "255.255.255.255"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DirectedBroadcastAddress(c.address, c.mask), c.broadcast) << c.address << " " << c.mask;

    // Each dotted field is one byte, the first highest: 10 is 0x0A and 231 is 0xE7, then 0 and 2.
    EXPECT_EQ(IpToNumber("10.231.0.2"), 0x0AE70002u);
    EXPECT_EQ(NumberToIp(0xC0A80114u), "192.168.1.20");
    EXPECT_EQ(NumberToIp(IpToNumber("255.255.255.255")), "255.255.255.255");
    // Other characters inside the first fields are skipped; the last field
    // ends at its first non-digit.
    EXPECT_EQ(IpToNumber(" 192 .168.1.20/24"), 0xC0A80114u);
    // A text without its dots gives a number without reading past its end.
    EXPECT_EQ(IpToNumber("1.2"), (1u << 24) | (2u << 16));
    // An empty text gives 0.
    EXPECT_EQ(IpToNumber(""), 0u);
}

} // namespace
} // namespace lucor::test
