// Matches a component against a part list without custom regexp groups.
//
// The regular expressions that such part lists generate use only literals,
// "[^d]+?", ".*", groups and the modifiers. They run here on a small
// Thompson-style machine that keeps threads in backtracking priority order,
// so the groups come out as an ECMAScript engine would give them, in time
// linear in the input and without recursion (std::regex recurses once per
// input character and overflows the stack on long URLs).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "part.h"

namespace url::pattern {

class PartMatcher {
 public:
  // Every part must be fixed text or a wildcard (no regexp part).
  PartMatcher(const std::vector<Part>& parts, const Options& options);

  // The groups in order (nullopt: did not take part), or nullopt for no match.
  std::optional<std::vector<std::optional<std::string>>> match(std::string_view input) const;

 private:
  // mark/progress: an iteration of a "?" or "*" that matched nothing fails,
  // as in ECMAScript.
  enum class Op : std::uint8_t {
    literal,
    any_except,
    any_but_newline,
    split,
    jump,
    save,
    mark,
    progress,
    accept,
  };
  struct Instruction {
    Op op;
    char byte = 0;        // literal; any_except (0: any byte at all)
    std::uint32_t x = 0;  // split: preferred target; jump: target; others: slot
    std::uint32_t y = 0;  // split: other target
  };

  std::uint32_t emit(Instruction instruction);
  void emit_literal(std::string_view text);
  void emit_wildcard(const Part& part, char delimiter);
  template <typename Body>
  void emit_modified(Modifier modifier, Body body);
  template <typename Body>
  void emit_iteration(Body body);
  template <typename Body>
  void emit_group(std::uint32_t group, Body body);

  std::vector<Instruction> program_;
  std::uint32_t group_count_ = 0;
  std::uint32_t register_count_ = 0;  // mark slots, after the group slots
  bool ignore_case_ = false;
};

}  // namespace url::pattern
