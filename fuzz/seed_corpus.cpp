// seed_corpus URLTESTDATA DIR: writes every input of urltestdata.json to its
// own file in DIR.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: seed_corpus URLTESTDATA DIR\n";
    return 2;
  }
  std::ifstream file(argv[1]);
  std::ostringstream text;
  text << file.rdbuf();
  int count = 0;
  for (const auto& test : nlohmann::json::parse(text.str(), nullptr, false)) {
    if (!test.is_object()) continue;
    std::ofstream out(std::string(argv[2]) + "/seed-" + std::to_string(count++), std::ios::binary);
    out << test["input"].get<std::string>();
  }
  std::cout << count << " seeds\n";
  return count > 0 ? 0 : 1;
}
