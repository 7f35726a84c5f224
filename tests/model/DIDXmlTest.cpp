/*
 * Checks the round trip between CDIDLightheadFormat descriptions and their XML text, using
 * CDIDLightheadXMLWriter and CDIDLightheadXMLReader over in-memory QBuffers through the Write and
 * Read helpers. Document and Circuit build hand-written inputs, so the reader's handling of
 * indexes, field conversion, unknown elements and malformed or refused documents can be probed one
 * case at a time. Failing reads are also checked for what they leave in the description. A
 * rejected root or declaration leaves the description as Untouched built it, while a syntax error
 * later in the body keeps the fields already read.
 */
#include "ModelSamples.h"
#include "files/CDIDLightheadXMLReader.h"
#include "files/CDIDLightheadXMLWriter.h"
#include "model/CDIDLightheadFormat.h"

#include <QBuffer>
#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>

using namespace lucor;

namespace {

// Two circuits built to stress the format. The vendor needs XML escaping and carries a byte above
// 0x7F, and the serial number has quotes. led_uf has more digits than the writer keeps, and
// led_rc_thermal needs exponent notation.
CDIDLightheadFormat TwoCircuits()
{
    CDIDLightheadFormat format;
    format.vendor = "Vendor <&> \xC4";
    format.model = "Model 7";
    format.serial_number = "SN \"42\"";
    CLightheadLEDData first = test::SampleCircuit();
    first.description = "RED";
    first.user_data = 0x1234;
    first.led_type_id = 7;
    first.led_wavelength = 63;
    first.led_max_on_time = 0.0025;
    first.led_max_dc_power = 0.0786;
    // second starts as a copy of first, so only the listed fields differ. first keeps the sample's
    // joined_channel_count of 2, which is where the read-back second circuit's first_channel of 2
    // comes from.
    CLightheadLEDData second = first;
    second.description = "IR";
    second.joined_channel_count = 1;
    second.serial_count = 6;
    second.led_uf = 1.2345678;
    second.led_rc_thermal = 1e-5;
    format.circuits = {first, second};
    return format;
}

// Serialises format into a fresh QByteArray through a QBuffer in text mode. The writer's result
// goes to ok when one is given, and the bytes are returned even when the write failed.
QByteArray Write(const CDIDLightheadFormat& format, bool* ok = nullptr)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly | QIODevice::Text);
    CDIDLightheadXMLWriter writer(&format);
    const bool written = writer.Write(&buffer);
    if (ok)
        *ok = written;
    return bytes;
}

// Parses document into *format and returns the reader's result. The description is passed in so
// tests can seed it and see what a read overwrites.
bool Read(const QByteArray& document, CDIDLightheadFormat* format)
{
    QBuffer buffer;
    buffer.setData(document);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    CDIDLightheadXMLReader reader(format);
    return reader.Read(&buffer);
}

// Wraps body in the XML declaration, the DOCTYPE and a version 1.0 root, with no line breaks
// inside the root, so each test only writes the elements that matter.
QByteArray Document(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE lucor_did>\n<lucor_did version=\"1.0\">" + body +
           "</lucor_did>\n";
}

// A circuit element holding circuit_index plus whatever raw child elements more adds; Circuit(2)
// gives just the index.
QByteArray Circuit(int index, const QByteArray& more = QByteArray())
{
    return "<circuit><circuit_index>" + QByteArray::number(index) + "</circuit_index>" + more + "</circuit>";
}

// Gives count empty descriptions followed by last, so EmptyThen(75, "last") has 76 entries,
// matching records 0 to 75.
std::vector<std::string> EmptyThen(size_t count, const std::string& last)
{
    std::vector<std::string> descriptions(count);
    descriptions.push_back(last);
    return descriptions;
}

// A description that a failed read must leave as it is.
CDIDLightheadFormat Untouched()
{
    CDIDLightheadFormat format;
    format.vendor = "untouched";
    format.circuits.resize(2);
    return format;
}

// Checks only the two marks Untouched set: the vendor text and the two circuit slots.
void ExpectUntouched(const CDIDLightheadFormat& format)
{
    EXPECT_EQ(format.vendor, "untouched");
    EXPECT_EQ(format.circuits.size(), 2u);
}

} // namespace

// Compares the whole output byte for byte. This covers four-space indentation per level, the
// element order, circuit_index taken from the position in circuits, and numbers in shortest form
// such as 1.9, 4 and 0.03. first_channel, which is 3 in the sample, is not written at all.
TEST(DIDXml, WritesTheDocumentInItsOrder)
{
    CDIDLightheadFormat format;
    format.vendor = "V";
    format.model = "M";
    format.serial_number = "S";
    format.circuits.push_back(test::SampleCircuit());
    format.circuits[0].description = "D";
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<!DOCTYPE lucor_did>\n"
                                "<lucor_did version=\"1.0\">\n"
                                "    <vendor>V</vendor>\n"
                                "    <model>M</model>\n"
                                "    <serial_number>S</serial_number>\n"
                                "    <circuit>\n"
                                "        <circuit_index>0</circuit_index>\n"
                                "        <description>D</description>\n"
                                "        <user_data>0</user_data>\n"
                                "        <joined_channel_count>2</joined_channel_count>\n"
                                "        <serial_count>4</serial_count>\n"
                                "        <parallel_count>2</parallel_count>\n"
                                "        <led_type_id>0</led_type_id>\n"
                                "        <led_wavelength>0</led_wavelength>\n"
                                "        <led_uf>1.9</led_uf>\n"
                                "        <led_rf>4</led_rf>\n"
                                "        <led_max_dc_current>0.03</led_max_dc_current>\n"
                                "        <led_max_pulse_current>4</led_max_pulse_current>\n"
                                "        <led_max_dc_power>0.0786</led_max_dc_power>\n"
                                "        <led_rc_thermal>0.0364</led_rc_thermal>\n"
                                "        <led_max_on_time>1</led_max_on_time>\n"
                                "    </circuit>\n"
                                "</lucor_did>\n";
    bool ok = false;
    EXPECT_EQ(Write(format, &ok), expected);
    EXPECT_TRUE(ok);
}

TEST(DIDXml, RoundTripKeepsTextsAndNumbers)
{
    const CDIDLightheadFormat format = TwoCircuits();
    CDIDLightheadFormat read;
    // valid and id are seeded so the test shows that the reader resets fields the file does not
    // hold: both come back false and empty.
    read.valid = true;
    read.id = "0011223344556677";
    ASSERT_TRUE(Read(Write(format), &read));
    EXPECT_FALSE(read.valid);
    EXPECT_EQ(read.id, "");
    EXPECT_EQ(read.vendor, format.vendor);
    EXPECT_EQ(read.model, format.model);
    EXPECT_EQ(read.serial_number, format.serial_number);
    ASSERT_EQ(read.circuits.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        const CLightheadLEDData& a = format.circuits[k];
        const CLightheadLEDData& b = read.circuits[k];
        EXPECT_EQ(b.description, a.description);
        EXPECT_EQ(b.user_data, a.user_data);
        EXPECT_EQ(b.joined_channel_count, a.joined_channel_count);
        EXPECT_EQ(b.serial_count, a.serial_count);
        EXPECT_EQ(b.parallel_count, a.parallel_count);
        EXPECT_EQ(b.led_type_id, a.led_type_id);
        EXPECT_EQ(b.led_wavelength, a.led_wavelength);
        // led_uf is written with six significant digits, so 1.2345678 comes back as 1.23457, and a
        // tolerance of 5e-6 times the value covers that rounding. Every other number has six
        // digits or fewer and must match exactly.
        EXPECT_NEAR(b.led_uf, a.led_uf, 5e-6 * a.led_uf) << "6 significant digits";
        EXPECT_EQ(b.led_rf, a.led_rf);
        EXPECT_EQ(b.led_max_dc_current, a.led_max_dc_current);
        EXPECT_EQ(b.led_max_pulse_current, a.led_max_pulse_current);
        EXPECT_EQ(b.led_max_dc_power, a.led_max_dc_power);
        EXPECT_EQ(b.led_rc_thermal, a.led_rc_thermal);
        EXPECT_EQ(b.led_max_on_time, a.led_max_on_time);
    }
    EXPECT_EQ(read.circuits[1].led_uf, 1.23457);
    // first_channel is not in the file. The reader derives it by summing joined_channel_count over
    // the earlier circuits: 0 for the first, then 0 + 2 = 2.
    EXPECT_EQ(read.circuits[0].first_channel, 0);
    EXPECT_EQ(read.circuits[1].first_channel, 2);
}

TEST(DIDXml, NumbersIgnoreTheProcessLocale)
{
    // Switches both the Qt default locale and the C library locale to German, whose decimal
    // separator is a comma. Where that locale is not installed, setlocale fails and leaves only
    // the Qt side switched.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // where installed
    const QByteArray document = Write(TwoCircuits());
    CDIDLightheadFormat read;
    const bool ok = Read(document, &read);
    // Both locales are restored before any assertion. ASSERT_TRUE returns early and would
    // otherwise leave the German locale set for the tests that follow.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(saved);

    // A comma in place of the point would break these matches. The value 1e-5 must appear as
    // 1e-05.
    EXPECT_TRUE(document.contains("<led_max_dc_power>0.0786</led_max_dc_power>"));
    EXPECT_TRUE(document.contains("<led_rc_thermal>1e-05</led_rc_thermal>"));
    ASSERT_TRUE(ok);
    EXPECT_EQ(read.circuits[0].led_max_on_time, 0.0025);
}

TEST(DIDXml, CircuitsTakeTheirIndexes)
{
    struct Case
    {
        const char* what;
        QByteArray body;
        std::vector<std::string> descriptions;
    };
    // Builds a circuit with a given index and description, so each case can be read back as the
    // list of descriptions in record order.
    const auto named = [](int index, const char* name) {
        return Circuit(index, QByteArray("<description>") + name + "</description>");
    };
    // Records are placed by circuit_index, not by document order. A repeated index overwrites the
    // earlier record, a negative one is dropped, a gap is padded with empty records, and a missing
    // index counts as 0. The highest index kept is 75, so index 76 and above add nothing, not even
    // padding.
    const Case cases[] = {
        {"index order", named(1, "b") + named(0, "a"), {"a", "b"}},
        {"duplicate index, later wins", named(0, "a") + named(0, "z"), {"z"}},
        {"negative index dropped", named(-1, "x") + named(0, "a"), {"a"}},
        {"gap filled with empty records", named(2, "c"), {"", "", "c"}},
        {"absent index is 0", "<circuit><description>a</description></circuit>", {"a"}},
        {"last index a signature holds", named(75, "last"), EmptyThen(75, "last")},
        {"index beyond any signature dropped", named(76, "x") + named(100000000, "y"), {}},
    };
    for (const Case& c : cases) {
        CDIDLightheadFormat read;
        ASSERT_TRUE(Read(Document(c.body), &read)) << c.what;
        std::vector<std::string> descriptions;
        for (const CLightheadLEDData& record : read.circuits)
            descriptions.push_back(record.description);
        EXPECT_EQ(descriptions, c.descriptions) << c.what;
    }
}

TEST(DIDXml, FieldsAreConvertedAndCountsKeptWithinAByte)
{
    // Each field gets a value its type cannot hold. user_data 70000 keeps its low 16 bits: 70000 -
    // 65536 = 4464. led_type_id 65543.9 is truncated to 65543 and then to 16 bits, giving 7. The
    // counts are clamped into 0 to 255 rather than wrapped, so 100000 gives 255 and -5 gives 0.
    // Text that is not a number, or has leading junk like x1, reads as 0, while spaces around 2.5
    // are accepted.
    const QByteArray body = Circuit(0, "<user_data>70000</user_data>"
                                       "<led_type_id>65543.9</led_type_id>"
                                       "<joined_channel_count>100000</joined_channel_count>"
                                       "<serial_count>-5</serial_count>"
                                       "<parallel_count>abc</parallel_count>"
                                       "<led_uf>x1</led_uf>"
                                       "<led_rf> 2.5 </led_rf>") +
                            Circuit(1, "<joined_channel_count>99999999999999</joined_channel_count>"
                                       "<led_type_id>-1</led_type_id>") +
                            Circuit(2);
    CDIDLightheadFormat read;
    ASSERT_TRUE(Read(Document(body), &read));
    ASSERT_EQ(read.circuits.size(), 3u);
    const CLightheadLEDData& r = read.circuits[0];
    EXPECT_EQ(r.user_data, 70000 & 0xFFFF);
    EXPECT_EQ(r.led_type_id, 7);
    EXPECT_EQ(r.joined_channel_count, 255);
    EXPECT_EQ(r.serial_count, 0);
    EXPECT_EQ(r.parallel_count, 0);
    EXPECT_EQ(r.led_uf, 0.0);
    EXPECT_EQ(r.led_rf, 2.5);
    // The 14-digit joined count still clamps to 255, while led_type_id -1 wraps to 0xFFFF instead
    // of clamping. first_channel adds up the clamped counts: 255 for circuit 1 and 255 + 255 = 510
    // for circuit 2.
    EXPECT_EQ(read.circuits[1].joined_channel_count, 255);
    EXPECT_EQ(read.circuits[1].led_type_id, 0xFFFF);
    EXPECT_EQ(read.circuits[1].first_channel, 255);
    EXPECT_EQ(read.circuits[2].first_channel, 510);
}

TEST(DIDXml, UnknownElementsAreSkipped)
{
    // Only the direct text of a known element is kept, so the b child inside vendor is skipped and
    // vendor reads V!. Known names nested inside unknown elements, such as vendor in other or
    // serial_count in junk, are ignored. A known element after a circuit is still read.
    const QByteArray body = "<extra/><vendor>V<b>old</b>!</vendor><other><vendor>no</vendor><x>1</x></other>" +
                            Circuit(0, "<junk><serial_count>9</serial_count></junk><serial_count>3</serial_count>"
                                       "<empty/>") +
                            "<model>M</model>";
    CDIDLightheadFormat read;
    ASSERT_TRUE(Read(Document(body), &read));
    EXPECT_EQ(read.vendor, "V!");
    EXPECT_EQ(read.model, "M");
    ASSERT_EQ(read.circuits.size(), 1u);
    EXPECT_EQ(read.circuits[0].serial_count, 3);
}

TEST(DIDXml, WrongRootOrVersionLeavesTheDescription)
{
    // Each document is refused before anything is stored. The cases are a different root name,
    // version 2.0, no version attribute, a root name differing only in case, empty input, and text
    // that is not XML.
    const QByteArray documents[] = {
        "<?xml version=\"1.0\"?><lucor_params version=\"1.0\"><vendor>x</vendor></lucor_params>",
        "<?xml version=\"1.0\"?><lucor_did version=\"2.0\"><vendor>x</vendor></lucor_did>",
        "<?xml version=\"1.0\"?><lucor_did><vendor>x</vendor></lucor_did>",
        "<?xml version=\"1.0\"?><LUCOR_DID version=\"1.0\"><vendor>x</vendor></LUCOR_DID>",
        "",
        "not xml at all",
    };
    for (const QByteArray& document : documents) {
        CDIDLightheadFormat format = Untouched();
        EXPECT_FALSE(Read(document, &format)) << document.constData();
        ExpectUntouched(format);
    }
}

TEST(DIDXml, WrongRootIsReportedInsideTheReader)
{
    CDIDLightheadFormat format;
    QBuffer buffer;
    buffer.setData("<lucor_params version=\"1.0\"/>");
    buffer.open(QIODevice::ReadOnly);
    CDIDLightheadXMLReader reader(&format);
    EXPECT_FALSE(reader.Read(&buffer));
    // For a wrong root, the reader's errorString carries this exact message.
    EXPECT_EQ(reader.errorString(), "The file is not an LucorDid version 1.0 file.");
}

TEST(DIDXml, MalformedDocumentKeepsWhatCameBefore)
{
    // Each document breaks after vendor and circuit 0 were read: a mismatched end tag, an element
    // after the root, and a root that is never closed. By then the reader has already replaced the
    // Untouched values, so the failure leaves vendor V and one circuit rather than the original
    // two.
    const QByteArray cases[] = {
        Document("<vendor>V</vendor>" + Circuit(0) + "<model>M</mod>"),
        Document("<vendor>V</vendor>" + Circuit(0)) + "<trailing/>",
        Document("<vendor>V</vendor>" + Circuit(0)).replace("</lucor_did>", ""),
    };
    for (const QByteArray& document : cases) {
        CDIDLightheadFormat format = Untouched();
        EXPECT_FALSE(Read(document, &format)) << document.constData();
        EXPECT_EQ(format.vendor, "V") << document.constData();
        EXPECT_EQ(format.circuits.size(), 1u) << document.constData();
    }
}

TEST(DIDXml, EntityDeclarationsAreRefused)
{
    // Entities declared in the internal subset, nested three deep so that &c; would expand to 10 ×
    // 10 × 10 = 1000 characters, make the read fail before the description changes.
    const QByteArray declared = "<?xml version=\"1.0\"?>\n"
                                "<!DOCTYPE lucor_did [\n"
                                "<!ENTITY a \"aaaaaaaaaa\">\n"
                                "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
                                "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
                                "]>\n"
                                "<lucor_did version=\"1.0\"><vendor>&c;</vendor></lucor_did>\n";
    CDIDLightheadFormat format = Untouched();
    EXPECT_FALSE(Read(declared, &format));
    ExpectUntouched(format);

    // A DOCTYPE subset holding only an element declaration is accepted, and the predefined &amp;
    // entity still resolves. format is reused because the failed read above left it as Untouched
    // set it.
    const QByteArray plain = "<?xml version=\"1.0\"?>\n<!DOCTYPE lucor_did [<!ELEMENT vendor (#PCDATA)>]>\n"
                             "<lucor_did version=\"1.0\"><vendor>V &amp; W</vendor></lucor_did>\n";
    EXPECT_TRUE(Read(plain, &format));
    EXPECT_EQ(format.vendor, "V & W");
}

TEST(DIDXml, TextThatXmlCannotCarryFailsTheWrite)
{
    // The control character 0x01 is not allowed in XML 1.0 text, so Write must report false.
    CDIDLightheadFormat format = TwoCircuits();
    format.model = "bad\x01";
    bool ok = true;
    Write(format, &ok);
    EXPECT_FALSE(ok);
}

// A missing description is the caller's fault: the library asserts, the
// program's copy (without assertions) refuses.
TEST(DIDXmlDeathTest, MissingDescription)
{
#if defined(LUCOR_NO_ASSERT)
    // One buffer, opened for both reading and writing, serves both the reader and the writer. Each
    // gets a null description and must return false.
    QBuffer buffer;
    buffer.setData(Document(""));
    buffer.open(QIODevice::ReadWrite);
    CDIDLightheadXMLReader reader(nullptr);
    EXPECT_FALSE(reader.Read(&buffer));
    CDIDLightheadXMLWriter writer(nullptr);
    EXPECT_FALSE(writer.Write(&buffer));
#else
    // Without LUCOR_NO_ASSERT the constructor's assertion aborts, and the death message must
    // mention m_description.
    EXPECT_DEATH(CDIDLightheadXMLReader reader(nullptr), "m_description");
    EXPECT_DEATH(CDIDLightheadXMLWriter writer(nullptr), "m_description");
#endif
}
