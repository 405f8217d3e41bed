// The parts of the application context that are fixed values.
#pragma once

#include "context/shell_context.h"

namespace context {

// The configuration record, its values set in the documented order.
ConfigRecord configuration_record();
PackageDetails package_details();

}  // namespace context
