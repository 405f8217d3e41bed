// Prints the page bridge script as window creation assembles it, for the
// product origin given as the only argument.
#include <iostream>

#include "bridge.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: bridge_script ORIGIN\n";
    return 2;
  }
  auto origin = url::Url::parse(argv[1]);
  if (!origin) {
    std::cerr << "not a URL: " << argv[1] << "\n";
    return 2;
  }
  std::cout << brisca::bridge::bridge_script_for(*origin);
  return 0;
}
