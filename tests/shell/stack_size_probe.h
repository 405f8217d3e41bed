// The stack sizes that threads were created with, in order.
#pragma once

#include <cstddef>
#include <vector>

namespace brisca::testing {

std::vector<std::size_t>& requested_stack_sizes();

}  // namespace brisca::testing
