/*
 * Renders what a controller's object model holds as text, one line per trigger input, current
 * channel, voltage supply, status entry, signature, lighthead and circuit, with doubles at 17
 * significant digits so values that differ print differently. EachValueFromOneOf splits each
 * snapshot with Split into whitespace tokens per line, but gathers signature, lighthead and
 * circuit lines into one block that must equal a source's block whole. The other tokens are
 * matched position by position, so every source needs the same lines and token counts as the
 * snapshot checked.
 */
#include "ModelSnapshot.h"

#include "controllers/ILuPhysOutput.h"
#include "controllers/ILuTiming.h"
#include "model/ILuLighthead.h"
#include "model/ILuLightheadCircuit.h"
#include "model/ILuSignatureBase.h"
#include "model/IRangeValue.h"

#include <sstream>
#include <vector>

namespace lucor::test {

namespace {

// Appends one token of the form " name=value[min,max]", so a value and its range pass or fail
// together in EachValueFromOneOf.
void Put(std::ostringstream& out, const char* name, IRangeValue* range)
{
    out << ' ' << name << '=' << range->GetValue() << '[' << range->GetMin() << ',' << range->GetMax() << ']';
}

// What a search reads from the identification, not from a transaction.
bool IsIdentity(const std::string& statusName)
{
    // ModelSnapshot leaves out status entries with exactly these names.
    return statusName == "ID Check Mode" || statusName == "IP Address" || statusName == "IP Mask" ||
           statusName == "DHCP";
}

bool IsLightheadLine(const std::string& line)
{
    // rfind with position 0 only looks at the start, so each test is a prefix check; the circuit
    // prefix keeps the two leading spaces ModelSnapshot writes.
    return line.rfind("signature ", 0) == 0 || line.rfind("lighthead ", 0) == 0 || line.rfind("  circuit ", 0) == 0;
}

// The values line by line, and the lighthead lines as one block.
struct Values
{
    // Whitespace tokens of each other line, in order; an empty line keeps an empty entry, so line
    // indexes stay aligned between snapshots.
    std::vector<std::vector<std::string>> lines;
    // The matching lines joined with newlines; empty when the snapshot has none.
    std::string lighthead;
};

Values Split(const std::string& snapshot)
{
    Values values;
    std::istringstream in(snapshot);
    for (std::string line; std::getline(in, line);) {
        if (IsLightheadLine(line)) {
            values.lighthead += line + '\n';
            continue;
        }
        std::vector<std::string> tokens;
        std::istringstream words(line);
        for (std::string word; words >> word;)
            tokens.push_back(word);
        values.lines.push_back(tokens);
    }
    return values;
}

} // namespace

bool EachValueFromOneOf(const std::string& after, const std::vector<std::string>& sources)
{
    const Values a = Split(after);
    std::vector<Values> from;
    for (const std::string& source : sources)
        from.push_back(Split(source));
    // The lighthead block passes when the snapshot has none or when it equals some source's block
    // exactly.
    bool lighthead = a.lighthead.empty();
    for (const Values& f : from)
        lighthead = lighthead || a.lighthead == f.lighthead;
    if (!lighthead)
        return false;
    // Every source must have as many lines as the snapshot and as many tokens on each line; this
    // keeps the indexing below in range, and a source with, say, one more trigger input fails the
    // whole check.
    for (const Values& f : from) {
        if (f.lines.size() != a.lines.size())
            return false;
        for (size_t i = 0; i < a.lines.size(); ++i) {
            if (f.lines[i].size() != a.lines[i].size())
                return false;
        }
    }
    // Each token must equal the token at the same place in at least one source, and neighbouring
    // tokens may come from different sources: with "fault=5 temperature=41.5" and "fault=3
    // temperature=47" as sources, "fault=3 temperature=41.5" passes. With no sources, any token
    // fails.
    for (size_t i = 0; i < a.lines.size(); ++i) {
        for (size_t k = 0; k < a.lines[i].size(); ++k) {
            bool found = false;
            for (const Values& f : from)
                found = found || a.lines[i][k] == f.lines[i][k];
            if (!found)
                return false;
        }
    }
    return true;
}

std::string ModelSnapshot(ILuController& c)
{
    std::ostringstream out;
    out.precision(17);
    ILuTiming& timing = *c.GetTiming();
    ILuPhysOutput& output = *c.GetPhysOutput();
    // The order of these fields fixes the token positions EachValueFromOneOf compares.
    out << "mode=" << c.GetRunningMode() << " edge=" << timing.GetTriggerEdge() << " fault=" << c.GetFaultCode()
        << " temperature=" << c.GetTemperature() << " input=" << c.GetInputVoltage()
        << " power=" << c.GetMaxInputPower() << '\n';
    for (int i = 0; i < timing.GetTriggerInputCount(); ++i) {
        out << "trigger " << i << ": mode=" << timing.GetTriggerMode(i) << " active=" << timing.GetTriggerActive(i)
            << " events=" << timing.GetTriggerEventCount(i);
        Put(out, "delay", timing.GetTriggerDelayTime(i));
        Put(out, "on", timing.GetTriggerOnTime(i));
        Put(out, "off", timing.GetTriggerOffTime(i));
        out << '\n';
    }
    for (int i = 0; i < output.GetCurrentOutputsCount(); ++i) {
        out << "channel " << i << ": trigger=" << output.GetTriggerIndex(i);
        Put(out, "current", output.GetCurrentOutputParams(i));
        // Current and voltage measures share one token, as no space separates them.
        out << " load=" << output.GetLoadCurrentMeasure(i) << "A/" << output.GetLoadVoltageMeasure(i) << "V\n";
    }
    for (int i = 0; i < output.GetVoltageOutputsCount(); ++i) {
        out << "supply " << i << ": autosense=" << output.GetVoltageOutputAutosense(i);
        Put(out, "voltage", output.GetVoltageOutputParams(i));
        out << " optimal=" << output.GetVoltageOutputOptimal(i) << " measured=" << output.GetVoltageOutputMeasure(i)
            << '\n';
    }
    for (int i = 0; i < c.GetStatusInfoCount(); ++i) {
        if (!IsIdentity(c.GetStatusInfoName(i)))
            out << "status " << c.GetStatusInfoName(i) << '=' << c.GetStatusInfoValue(i) << '\n';
    }
    // Signature, lighthead and circuit lines start with the prefixes IsLightheadLine looks for, so
    // they are compared as one block rather than token by token.
    for (int i = 0; i < c.GetSignatureCount(); ++i) {
        ILuSignatureBase* signature = c.GetSignature(i);
        out << "signature " << i << ": family=" << signature->GetFamily() << " pages=" << signature->GetPagesCount()
            << " full=" << signature->ArePagesFull() << '\n';
    }
    for (int i = 0; i < c.GetLightheadCount(); ++i) {
        ILuLighthead* lighthead = c.GetLighthead(i);
        out << "lighthead " << i << ": " << lighthead->GetVendor() << '/' << lighthead->GetModel() << '/'
            << lighthead->GetSerialNumber() << " id=" << lighthead->GetSignatureIdString() << '\n';
        for (int k = 0; k < lighthead->GetCircuitCount(); ++k) {
            ILuLightheadCircuit* circuit = lighthead->GetCircuit(k);
            out << "  circuit " << k << ": " << circuit->GetDescription();
            Put(out, "pulse", circuit->GetPulseCurrentRange());
            Put(out, "dc", circuit->GetDCCurrentRange());
            out << '\n';
        }
    }
    return out.str();
}

} // namespace lucor::test
