// The registration rows of the lasting actions: shields, charges and bursts.
#pragma once

#include <vector>

namespace Actions {

struct ActionRegistration;

void AppendLastingActionRegistrations(std::vector<ActionRegistration>& rows);

}  // namespace Actions
