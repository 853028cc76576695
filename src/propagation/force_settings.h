#pragma once
// What an integration call leaves for the next call on the same force model
// and is not a force parameter: the element kind of the last call, which
// selects the altitude guard of the next one. The force parameters
// themselves are one ForceParameters bundle (forces/force_parameters.h),
// held by the force model.

#include "kesta/forces/force_parameters.h"

namespace kesta {

struct ForceSettings {
  int lastKind = 3;  // element kind of the last integration call
};

}  // namespace kesta
