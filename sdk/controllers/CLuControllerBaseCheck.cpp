// The lighthead pass of the parameter check: each circuit's channels follow
// its first channel's trigger input, and the circuit's summed current is
// limited and then shared equally among its channels.
#include "controllers/CLuControllerBase.h"

#include "model/ILuLightheadCircuit.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace lucor {

namespace {

bool IsPulsedMode(int mode)
{
    return mode == RUNNING_MODE_EXTERNAL_TRIGGER || mode == RUNNING_MODE_SOFTWARE_TRIGGER ||
           mode == RUNNING_MODE_INTERNAL_TRIGGER;
}

} // namespace

void CLuControllerBase::CheckParams()
{
    CheckLightheadLimits();
}

void CLuControllerBase::CheckLightheadLimits()
{
    if (m_lightheads.empty() || m_runningMode == RUNNING_MODE_OFF)
        return;
    const bool pulsed = IsPulsedMode(m_runningMode);

    for (const std::unique_ptr<ILuLighthead>& lighthead : m_lightheads) {
        for (int c = 0; c < lighthead->GetCircuitCount(); ++c) {
            ILuLightheadCircuit* circuit = lighthead->GetCircuit(c);
            // A circuit may reach past this controller's last channel: the
            // channels it has are still counted and limited; a circuit
            // without any of them is left alone.
            const std::vector<int>& joined = circuit->GetJoinedChannels();
            std::vector<int> channels;
            std::copy_if(joined.begin(), joined.end(), std::back_inserter(channels),
                         [this](int ch) { return IsCurrentIndexValid(ch); });
            if (channels.empty())
                continue;

            int t = GetTriggerIndex(channels.front());
            if (t >= GetTriggerInputCount())
                t = -1;
            double sum = 0.0;
            for (int channel : channels) {
                SetTriggerIndex(channel, t);
                sum += GetCurrentOutputParams(channel)->GetValue();
            }

            if (pulsed) {
                if (t >= 0) {
                    TriggerInputRecord& input = m_triggerInputs[static_cast<size_t>(t)];
                    double onTime = input.onTime.GetValue();
                    if (onTime > circuit->GetOnTimeRange()->GetMax()) {
                        // Longer than any pulse: the circuit runs as in continuous operation.
                        sum = circuit->GetDCCurrentRange()->LimitRange(sum);
                    } else {
                        onTime = circuit->GetOnTimeRange()->LimitRange(onTime);
                        input.onTime.SetValue(onTime);
                        sum = circuit->GetPulseCurrentRange()->LimitRange(sum);
                        const double offTime = std::min(input.offTime.GetMax(), circuit->GetOffTimeRange()->GetMax());
                        sum = std::min(sum, circuit->CalcMaxPulseCurrent(onTime, offTime));
                        const double minOffTime = circuit->CalcMinOffTime(sum, onTime);
                        const double delay = input.delayTime.GetValue();
                        if (minOffTime > input.offTime.GetValue() + delay)
                            input.offTime.SetValue(minOffTime - delay);
                    }
                }
            } else {
                sum = circuit->GetDCCurrentRange()->LimitRange(sum);
            }

            const double share = sum / static_cast<double>(channels.size());
            for (int channel : channels)
                GetCurrentOutputParams(channel)->SetValue(share);
        }
    }

    for (int i = 0; i < GetCurrentOutputsCount(); ++i) {
        if (!GetCircuitIndex(i, nullptr, nullptr))
            GetCurrentOutputParams(i)->SetValue(0.0);
    }
}

} // namespace lucor
