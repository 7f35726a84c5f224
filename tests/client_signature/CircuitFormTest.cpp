/*
 * Tests CCircuitWidget, the form for one lighthead circuit. The tests cover its designed defaults
 * and labels, and each field's range through parameterised cases that look up the box by object
 * name. They also check CircuitToForm and FormToCircuit: values in SI units go to mA, mW and
 * microseconds on the form and come back. Values beyond the fields are clamped, cut or truncated
 * on the way.
 */
#include "SignatureTestSupport.h"
#include "tools/CircuitFormFields.h"

#include <QLabel>
#include <QSet>

namespace lucor::test {
namespace {

// The freshly built form with no record loaded.
TEST(CircuitForm, NewFormShowsTheLowestValues)
{
    CCircuitWidget form;
    EXPECT_EQ(form.objectName(), "ui_CCircuitWidget");
    EXPECT_EQ(form.windowTitle(), "Form");
    EXPECT_EQ(form.size(), QSize(645, 408));
    EXPECT_EQ(form.font().family(), "Arial");
    EXPECT_EQ(form.m_description->text(), "");
    // Eight characters, the size of the description slot that SignatureEditorTest finds at bytes
    // 23 to 30 of a circuit page.
    EXPECT_EQ(form.m_description->maxLength(), 8);
    // The count boxes start at their minimum of 1; the other integer boxes start at 0.
    for (QSpinBox* count : {form.n_serialCount, form.m_parallelCount, form.m_joinedChannelsCount})
        EXPECT_EQ(count->value(), 1) << count->objectName().toStdString();
    for (QSpinBox* number : {form.m_userData, form.m_ledTypeId, form.m_ledWavelength})
        EXPECT_EQ(number->value(), 0) << number->objectName().toStdString();
    // Every double box the form holds is checked, whether or not it is named here.
    for (QDoubleSpinBox* value : form.findChildren<QDoubleSpinBox*>())
        EXPECT_EQ(value->value(), 0.0) << value->objectName().toStdString();

    // Labels go into a set, so only whether each text is present is checked, not where it appears
    // or how often.
    QSet<QString> texts;
    for (const QLabel* label : form.findChildren<QLabel*>())
        texts.insert(label->text());
    for (const char* text : {"Circuit Description",
                             "LED Serial Count",
                             "1 - 255",
                             "User Data",
                             "0 - 65535",
                             "LED Parallel Count",
                             "Joined Channels Count",
                             "1 - 15",
                             "LED Type ID",
                             "LED Wavelength",
                             "0 - 255 [x10 nm]",
                             "U = Uf + Rf * I",
                             "Forward Voltage (Uf)",
                             "0.00 - 600.00 [V]",
                             "Dynamic Resistance (Rf)",
                             "0.00 - 600.00 [Ohm]",
                             "Max Pulsed Current",
                             "1 - 65535 [mA]",
                             "Max DC Power\n(LED only)",
                             "1 - 65535 [mW]",
                             "RC Thermal",
                             "0 - 655350 [us]",
                             "Max On Time",
                             "Max DC Current\n(Built in lighthead)"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
}

// One field: its object name, its expected limits, and the number of decimals of a double box.
struct LimitCase
{
    const char* name;
    double min;
    double max;
    int decimals; // -1: an integer box
};

// Lets gtest print a case by its field name instead of its bytes.
void PrintTo(const LimitCase& c, std::ostream* out)
{
    *out << c.name;
}

class CircuitFormLimits : public ::testing::TestWithParam<LimitCase>
{
};

// Out-of-range entries stop at the limits the lighthead layout can store.
TEST_P(CircuitFormLimits, FieldKeepsItsRange)
{
    const LimitCase& c = GetParam();
    CCircuitWidget form;
    // Integer boxes are checked with values one beyond each limit; for example, 256 on
    // n_serialCount must show 255.
    if (c.decimals < 0) {
        auto* box = form.findChild<QSpinBox*>(c.name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->minimum(), c.min);
        EXPECT_EQ(box->maximum(), c.max);
        box->setValue(static_cast<int>(c.max) + 1);
        EXPECT_EQ(box->value(), c.max);
        box->setValue(static_cast<int>(c.min) - 1);
        EXPECT_EQ(box->value(), c.min);
        return;
    }
    auto* box = form.findChild<QDoubleSpinBox*>(c.name);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->decimals(), c.decimals);
    EXPECT_EQ(box->minimum(), c.min);
    EXPECT_EQ(box->maximum(), c.max);
    // For double boxes only the upper side uses limit plus one; the lower side uses -1, which is
    // below each double minimum of 0.
    box->setValue(c.max + 1);
    EXPECT_EQ(box->value(), c.max);
    box->setValue(-1);
    EXPECT_EQ(box->value(), c.min);
    // 12.346 rounds to 12.35 with 2 decimals and to 12.0 with 0 decimals.
    box->setValue(12.346);
    EXPECT_DOUBLE_EQ(box->value(), c.decimals == 2 ? 12.35 : 12.0);
}

// Each case is named after its field; the names must match the widgets' object names for findChild
// to find them.
INSTANTIATE_TEST_SUITE_P(
    Fields, CircuitFormLimits,
    ::testing::Values(LimitCase{"n_serialCount", 1, 255, -1}, LimitCase{"m_userData", 0, 65535, -1},
                      LimitCase{"m_parallelCount", 1, 255, -1}, LimitCase{"m_joinedChannelsCount", 1, 15, -1},
                      LimitCase{"m_ledTypeId", 0, 65535, -1}, LimitCase{"m_ledWavelength", 0, 255, -1},
                      LimitCase{"m_ledUf", 0, 600, 2}, LimitCase{"m_ledRf", 0, 600, 2},
                      LimitCase{"m_maxPulsedCurrent", 0, 65535, 0}, LimitCase{"m_ledMaxDCPower", 0, 65535, 0},
                      LimitCase{"m_ledRCThermal", 0, 655350, 0}, LimitCase{"m_ledMaxOnTime", 0, 655350, 0},
                      LimitCase{"m_ledMaxDCCurrent", 0, 65535, 0}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// The record in SI units, the form in mA, mW and microseconds.
TEST(CircuitForm, RecordToFormAndBack)
{
    // Fills the form from the record and then reads it back.
    CCircuitWidget form;
    CircuitToForm(RedCircuit(), form);
    EXPECT_EQ(form.m_description->text(), "RED");
    EXPECT_EQ(form.m_userData->value(), 0x1234);
    EXPECT_EQ(form.m_joinedChannelsCount->value(), 1);
    EXPECT_EQ(form.n_serialCount->value(), 4);
    EXPECT_EQ(form.m_parallelCount->value(), 2);
    EXPECT_EQ(form.m_ledTypeId->value(), 7);
    EXPECT_EQ(form.m_ledWavelength->value(), 63);
    EXPECT_DOUBLE_EQ(form.m_ledUf->value(), 1.9);
    EXPECT_DOUBLE_EQ(form.m_ledRf->value(), 4.0);
    EXPECT_EQ(form.m_ledMaxDCCurrent->value(), 30);
    EXPECT_EQ(form.m_maxPulsedCurrent->value(), 4000);
    EXPECT_EQ(form.m_ledMaxDCPower->value(), 79); // 78.6 mW: whole numbers only
    EXPECT_EQ(form.m_ledRCThermal->value(), 36400);
    EXPECT_EQ(form.m_ledMaxOnTime->value(), 500000);

    // The form's values come back, not the record's, so the power returns as 79 mW and not 78.6.
    const CLightheadLEDData back = FormToCircuit(form);
    EXPECT_EQ(back.description, "RED");
    EXPECT_EQ(back.user_data, 0x1234);
    EXPECT_EQ(back.joined_channel_count, 1);
    EXPECT_EQ(back.serial_count, 4);
    EXPECT_EQ(back.parallel_count, 2);
    EXPECT_EQ(back.led_type_id, 7);
    EXPECT_EQ(back.led_wavelength, 63);
    EXPECT_DOUBLE_EQ(back.led_uf, 1.9);
    EXPECT_DOUBLE_EQ(back.led_rf, 4.0);
    // 30 mA is 0.03 A, 4000 mA is 4.0 A, 79 mW is 0.079 W, 36400 us is 0.0364 s and 500000 us is
    // 0.5 s.
    EXPECT_DOUBLE_EQ(back.led_max_dc_current, 0.03);
    EXPECT_DOUBLE_EQ(back.led_max_pulse_current, 4.0);
    EXPECT_DOUBLE_EQ(back.led_max_dc_power, 0.079);
    EXPECT_DOUBLE_EQ(back.led_rc_thermal, 0.0364);
    EXPECT_DOUBLE_EQ(back.led_max_on_time, 0.5);
    // The form sets no first channel, so the record comes back with 0.
    EXPECT_EQ(back.first_channel, 0);
}

// Each value set below lies outside what its field can show.
TEST(CircuitForm, ValuesTheFieldsCannotHoldAreClampedOrCut)
{
    CLightheadLEDData c;
    c.description = "TENLETTERS";
    c.joined_channel_count = 0;
    c.serial_count = 300;
    c.led_wavelength = 52.9;
    c.led_uf = 700;
    c.led_max_dc_current = 70.0;
    c.led_max_on_time = 0.0025;
    c.led_rc_thermal = 1.0;
    CCircuitWidget form;
    CircuitToForm(c, form);
    // Ten letters are cut to the first eight.
    EXPECT_EQ(form.m_description->text(), "TENLETTE");
    // 0 is raised to the box minimum of 1, and 300 is lowered to 255.
    EXPECT_EQ(form.m_joinedChannelsCount->value(), 1);
    EXPECT_EQ(form.n_serialCount->value(), 255);
    EXPECT_EQ(form.m_ledWavelength->value(), 52); // truncated, not rounded
    EXPECT_DOUBLE_EQ(form.m_ledUf->value(), 600.0);
    // 70 A would be 70000 mA, so it clamps to 65535. 0.0025 s is 2500 us. 1.0 s would be 1000000
    // us, so it clamps to 655350.
    EXPECT_EQ(form.m_ledMaxDCCurrent->value(), 65535);
    EXPECT_EQ(form.m_ledMaxOnTime->value(), 2500);
    EXPECT_EQ(form.m_ledRCThermal->value(), 655350);

    const CLightheadLEDData back = FormToCircuit(form);
    EXPECT_EQ(back.description, "TENLETTE");
    EXPECT_EQ(back.led_wavelength, 52);
    EXPECT_DOUBLE_EQ(back.led_max_on_time, 0.0025);
    // The clamped 65535 mA returns as 65.535 A.
    EXPECT_DOUBLE_EQ(back.led_max_dc_current, 65.535);

    c.led_wavelength = -3;
    CircuitToForm(c, form);
    // A negative wavelength is raised to the minimum of 0.
    EXPECT_EQ(form.m_ledWavelength->value(), 0);
}

} // namespace
} // namespace lucor::test
