// Force terms not yet available return zero here; each is removed from this
// file when its model lands in its own source file.
#include "forces/force_terms.h"

namespace kesta {
}  // namespace kesta
