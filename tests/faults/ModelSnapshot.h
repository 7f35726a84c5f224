#pragma once

// Everything a host can read from a controller's object model, as text, so
// that two models compare at a glance and a difference shows where.
#include "controllers/ILuController.h"

#include <string>
#include <vector>

namespace lucor::test {

// Identity (name, addresses, serial number, and the status informations a
// search takes from the identification) is left out: it tells twins apart
// but no transaction changes it.
std::string ModelSnapshot(ILuController& controller);

// Whether every value of the snapshot after is the value of one of the
// sources (what a read of damaged lines may leave: the fields of lost lines
// keep what they held before, or, in a read-all, what it starts from). The
// lighthead may also be gone, as a lighthead read whose pages did not all
// arrive reports none.
bool EachValueFromOneOf(const std::string& after, const std::vector<std::string>& sources);

} // namespace lucor::test
