// How a backend runs a case of the suite; each test program links one.
#pragma once

#include <string>
#include <vector>

#include "world.h"

namespace conformance {

class Driver {
 public:
  virtual ~Driver() = default;
  // Builds a fresh app of the backend, runs the case on it and gives back
  // the lines it recorded; a case that stalls or crashes adds a line saying so.
  virtual std::vector<std::string> run(const Case& c) = 0;
};

Driver& driver();

}  // namespace conformance
