// A parameter file of any bytes, read into a controller: one that fails
// changes nothing; what one that reads leaves is written out and reads back
// the same.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "ControllerSamples.h"

#include "controllers/ILuPhysOutput.h"
#include "controllers/ILuTiming.h"
#include "files/CParamsXMLReader.h"
#include "files/CParamsXMLWriter.h"
#include "model/IRangeValue.h"

#include <QBuffer>

#include <cmath>
#include <vector>

using namespace lucor;
using namespace lucor::fuzz;

namespace {

// Returns whether CParamsXMLReader accepted the bytes. On success, what the reader set is left in
// the controller.
bool Read(const QByteArray& bytes, ILuController& controller)
{
    return ReadFromBytes<CParamsXMLReader>(bytes, &controller);
}

// Every user-settable parameter in one list.
std::vector<double> Parameters(ILuController& controller)
{
    // Both getters are dereferenced without a check, so the sample controller must always supply
    // timing and a physical output.
    ILuTiming& timing = *controller.GetTiming();
    ILuPhysOutput& output = *controller.GetPhysOutput();
    // The position in this list is what the comparisons go by. Two controllers built the same way
    // give lists of the same length and order.
    std::vector<double> values{double(controller.GetRunningMode()), double(timing.GetTriggerEdge())};
    for (int i = 0; i < timing.GetTriggerInputCount(); ++i) {
        values.push_back(timing.GetTriggerMode(i));
        values.push_back(timing.GetTriggerDelayTime(i)->GetValue());
        values.push_back(timing.GetTriggerOnTime(i)->GetValue());
        values.push_back(timing.GetTriggerOffTime(i)->GetValue());
    }
    for (int i = 0; i < output.GetCurrentOutputsCount(); ++i) {
        values.push_back(output.GetCurrentOutputParams(i)->GetValue());
        values.push_back(output.GetTriggerIndex(i));
    }
    for (int i = 0; i < output.GetVoltageOutputsCount(); ++i) {
        values.push_back(output.GetVoltageOutputParams(i)->GetValue());
        values.push_back(output.GetVoltageOutputAutosense(i));
    }
    return values;
}

// The file keeps 6 significant digits.
bool Near(double a, double b)
{
    // This is a relative tolerance of 1e-5, plus 1e-12 so that two zeros match. For example,
    // 123456 and 123457 differ by 1, which is within 1.23457, so they are near.
    return std::fabs(a - b) <= 1e-5 * std::max(std::fabs(a), std::fabs(b)) + 1e-12;
}

} // namespace

LUCOR_FUZZ_TARGET(ParamsXml)
{
    auto controller = test::MakeNetworkController();
    // The same versions are set here and on the second controller, so both reads meet the same
    // controller setup.
    controller->SetVersions("1.3", "2.0");
    // This snapshot lets a failed read be checked for leaving every parameter unchanged.
    const std::vector<double> untouched = Parameters(*controller);
    if (!Read(Bytes(data, size), *controller)) {
        // A file that does not read changes nothing.
        LUCOR_FUZZ_CHECK(Parameters(*controller) == untouched);
        return;
    }
    CheckControllerModel(*controller);

    // The written file stays in memory, and file.data() hands its bytes to the second read.
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    CParamsXMLWriter writer(controller.get());
    LUCOR_FUZZ_CHECK(writer.Write(&file));
    // A fresh controller set up identically, so any difference in its parameters comes only from
    // the written file.
    auto again = test::MakeNetworkController();
    again->SetVersions("1.3", "2.0");
    LUCOR_FUZZ_CHECK(Read(file.data(), *again));
    const std::vector<double> before = Parameters(*controller);
    const std::vector<double> after = Parameters(*again);
    // Equal sizes mean the round trip kept the counts of trigger inputs and outputs.
    LUCOR_FUZZ_CHECK(before.size() == after.size());
    for (size_t i = 0; i < before.size(); ++i)
        LUCOR_FUZZ_CHECK(Near(before[i], after[i]));
}
