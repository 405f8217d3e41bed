/*
 * Compiles a component's list of parts into a small instruction program and runs it as a
 * Pike-style thread simulation, returning the captured text of each non-fixed part, or no match.
 * The constructor emits fixed text as literals and every other part as a numbered capture group
 * around a wildcard, wrapped to suit its modifier, prefix and suffix. It then renumbers iteration
 * registers to sit after the group slots. match advances all live threads one input byte at a time
 * in priority order, and the first thread on accept after the last byte decides the groups.
 */
#include "part_matcher.h"

#include <algorithm>
#include <utility>

namespace url::pattern {

namespace {

// Only ASCII letters fold, and match folds the input the same way, so no other byte is affected.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Bounds the work of one match (threads stepped); beyond it the input counts
// as not matching rather than tying up the caller.
constexpr std::uint64_t STEP_BUDGET = std::uint64_t{1} << 27;

}  // namespace

std::uint32_t PartMatcher::emit(Instruction instruction) {
  program_.push_back(instruction);
  return static_cast<std::uint32_t>(program_.size() - 1);
}

void PartMatcher::emit_literal(std::string_view text) {
  for (char c : text) emit({Op::literal, ignore_case_ ? ascii_lower(c) : c});
}

void PartMatcher::emit_wildcard(const Part& part, char delimiter) {
  if (part.type == PartType::segment_wildcard) {
    // [^d]+? : one character, then prefer to stop.
    const std::uint32_t start = emit({Op::any_except, delimiter});
    // x, the preferred branch, leaves the loop before another character is taken, so the wildcard
    // is lazy.
    const std::uint32_t split = emit({Op::split});
    program_[split].x = split + 1;
    program_[split].y = start;
    return;
  }
  // .* : greedy.
  const std::uint32_t split = emit({Op::split});
  emit({Op::any_but_newline});
  const std::uint32_t jump = emit({Op::jump});
  program_[jump].x = split;
  program_[split].x = split + 1;
  program_[split].y = jump + 1;
}

template <typename Body>
void PartMatcher::emit_modified(Modifier modifier, Body body) {
  switch (modifier) {
    case Modifier::none:
      body();
      return;
    case Modifier::optional: {
      // Optional is greedy: trying the body comes before skipping to the end of the program
      // emitted so far.
      const std::uint32_t split = emit({Op::split});
      emit_iteration(body);
      program_[split].x = split + 1;
      program_[split].y = static_cast<std::uint32_t>(program_.size());
      return;
    }
    case Modifier::zero_or_more: {
      const std::uint32_t split = emit({Op::split});
      emit_iteration(body);
      const std::uint32_t jump = emit({Op::jump});
      program_[jump].x = split;
      program_[split].x = split + 1;
      program_[split].y = jump + 1;
      return;
    }
    case Modifier::one_or_more:
      // X+ is X X*: only the later iterations may not match nothing.
      body();
      emit_modified(Modifier::zero_or_more, body);
      return;
  }
}

template <typename Body>
void PartMatcher::emit_iteration(Body body) {
  // Slots are numbered after the group slots once the groups are known.
  const std::uint32_t slot = register_count_++;
  emit({Op::mark, 0, slot});
  body();
  // progress kills a thread whose iteration consumed nothing since its mark, so an empty iteration
  // is never taken and the exit branch remains.
  emit({Op::progress, 0, slot});
}

template <typename Body>
void PartMatcher::emit_group(std::uint32_t group, Body body) {
  // Slots 2g and 2g+1 hold the start and end positions of group g.
  emit({Op::save, 0, 2 * group});
  body();
  emit({Op::save, 0, 2 * group + 1});
}

PartMatcher::PartMatcher(const std::vector<Part>& parts, const Options& options)
    : ignore_case_(options.ignore_case) {
  const char delimiter = options.delimiter;
  for (const Part& part : parts) {
    if (part.type == PartType::fixed_text) {
      emit_modified(part.modifier, [&] { emit_literal(part.value); });
      continue;
    }
    // Groups are numbered from 0 in part order, counting only non-fixed parts.
    const std::uint32_t group = group_count_++;
    const auto wildcard = [&] { emit_wildcard(part, delimiter); };
    const bool repeated =
        part.modifier == Modifier::zero_or_more || part.modifier == Modifier::one_or_more;
    if (part.prefix.empty() && part.suffix.empty()) {
      // A single optional part sits inside its modifier, so skipping it leaves its group unset. A
      // repeated part has the group outside the repetition, so the group captures all iterations.
      if (!repeated) {
        emit_modified(part.modifier, [&] { emit_group(group, wildcard); });
      } else {
        emit_group(group, [&] { emit_modified(part.modifier, wildcard); });
      }
      continue;
    }
    if (!repeated) {
      emit_modified(part.modifier, [&] {
        emit_literal(part.prefix);
        emit_group(group, wildcard);
        emit_literal(part.suffix);
      });
      continue;
    }
    // With a prefix or suffix, a repeated part captures everything from after the first prefix to
    // before the last suffix, separators included. For example, prefix "/" with ":id+" on "/a/b"
    // gives the group "a/b".
    const auto body = [&] {
      emit_literal(part.prefix);
      emit_group(group, [&] {
        wildcard();
        emit_modified(Modifier::zero_or_more, [&] {
          emit_literal(part.suffix);
          emit_literal(part.prefix);
          wildcard();
        });
      });
      emit_literal(part.suffix);
    };
    // Zero-or-more makes the whole prefix, group and suffix block optional; one-or-more needs it
    // once.
    emit_modified(part.modifier == Modifier::zero_or_more ? Modifier::optional : Modifier::none,
                  body);
  }
  emit({Op::accept});
  // Registers were numbered apart from groups during emission; shifting them past the 2 *
  // group_count_ group slots gives each thread one flat slot array.
  for (Instruction& instruction : program_) {
    if (instruction.op == Op::mark || instruction.op == Op::progress)
      instruction.x += 2 * group_count_;
  }
}

std::optional<std::vector<std::optional<std::string>>> PartMatcher::match(
    std::string_view input) const {
  const std::size_t slots = 2 * static_cast<std::size_t>(group_count_) + register_count_;
  constexpr std::size_t UNSET = static_cast<std::size_t>(-1);
  // A list of threads: program counters in priority order, with their slots
  // side by side in one flat buffer.
  struct ThreadList {
    std::vector<std::uint32_t> pcs;
    std::vector<std::size_t> slots;
    void clear() {
      pcs.clear();
      slots.clear();
    }
  };
  ThreadList current;
  ThreadList next;
  // seen[pc] == generation means a higher-priority thread already reached pc at this position, so
  // later ones are dropped; this keeps at most one thread per pc in a list.
  std::vector<std::size_t> seen(program_.size(), UNSET);  // generation that reached a pc
  std::size_t generation = 0;
  std::uint64_t steps = 0;
  std::vector<std::uint32_t> stack_pcs;
  std::vector<std::size_t> stack_slots;

  // Follows jumps, splits, saves and checks from `start_pc` in priority
  // order, appending the threads that wait on input (or accept) to `list`.
  const auto add = [&](ThreadList& list, std::uint32_t start_pc, const std::size_t* start_slots,
                       std::size_t position) {
    stack_pcs.assign(1, start_pc);
    // The stack holds one block of slots per pending pc. The block of the entry just popped sits
    // at stack_pcs.size() * slots.
    stack_slots.assign(start_slots, start_slots + slots);
    while (!stack_pcs.empty()) {
      const std::uint32_t pc = stack_pcs.back();
      stack_pcs.pop_back();
      std::size_t* thread_slots = stack_slots.data() + stack_pcs.size() * slots;
      const Instruction& instruction = program_[pc];
      // A failed progress check must not shadow a later thread at the same pc.
      const bool dead =
          (instruction.op == Op::progress && thread_slots[instruction.x] == position) ||
          seen[pc] == generation;
      if (dead) {
        // Dropping a thread also discards its block of slots, which keeps the blocks and the pcs
        // in step.
        stack_slots.resize(stack_pcs.size() * slots);
        continue;
      }
      seen[pc] = generation;
      ++steps;
      switch (instruction.op) {
        case Op::jump:
          stack_pcs.push_back(instruction.x);
          break;
        case Op::split: {
          // The other branch goes below the preferred one, with a copy of the slots.
          stack_pcs.push_back(instruction.y);
          stack_slots.resize(stack_pcs.size() * slots + slots);
          thread_slots = stack_slots.data() + (stack_pcs.size() - 1) * slots;
          // The copy above the entry for y belongs to x, which is pushed last and so is explored
          // first.
          std::copy(thread_slots, thread_slots + slots, thread_slots + slots);
          stack_pcs.push_back(instruction.x);
          break;
        }
        case Op::save:
        case Op::mark:
          thread_slots[instruction.x] = position;
          stack_pcs.push_back(pc + 1);
          break;
        case Op::progress:
          stack_pcs.push_back(pc + 1);
          break;
        default:
          // Consuming instructions and accept end the walk, and the thread is queued with a copy
          // of its slots.
          list.pcs.push_back(pc);
          list.slots.insert(list.slots.end(), thread_slots, thread_slots + slots);
          stack_slots.resize(stack_pcs.size() * slots);
          break;
      }
    }
  };

  const std::vector<std::size_t> initial(slots, UNSET);
  add(current, 0, initial.data(), 0);
  for (std::size_t position = 0; position < input.size() && !current.pcs.empty(); ++position) {
    // The budget is checked only once per input position, so one position may overrun it before
    // the match gives up.
    if (steps > STEP_BUDGET) return std::nullopt;
    ++generation;
    next.clear();
    const char c = ignore_case_ ? ascii_lower(input[position]) : input[position];
    for (std::size_t thread = 0; thread < current.pcs.size(); ++thread) {
      ++steps;
      const std::uint32_t pc = current.pcs[thread];
      const Instruction& instruction = program_[pc];
      bool advances = false;
      switch (instruction.op) {
        case Op::literal:
          advances = c == instruction.byte;
          break;
        case Op::any_except:
          // A delimiter of 0 means none, so the segment wildcard then accepts any byte.
          advances = instruction.byte == 0 || c != instruction.byte;
          break;
        case Op::any_but_newline:
          advances = c != '\n' && c != '\r';
          break;
        default:
          break;
      }
      // Threads are tried in priority order, so the successors added to next keep that order.
      if (advances) add(next, pc + 1, current.slots.data() + thread * slots, position + 1);
    }
    std::swap(current, next);
  }
  for (std::size_t thread = 0; thread < current.pcs.size(); ++thread) {
    // Only threads parked on accept after the last byte count, and the first in priority order
    // wins. An accept reached before the end never advances, so it is dropped at the next step.
    if (program_[current.pcs[thread]].op != Op::accept) continue;
    const std::size_t* thread_slots = current.slots.data() + thread * slots;
    std::vector<std::optional<std::string>> groups;
    groups.reserve(group_count_);
    for (std::uint32_t group = 0; group < group_count_; ++group) {
      const std::size_t begin = thread_slots[std::size_t{2} * group];
      const std::size_t end = thread_slots[std::size_t{2} * group + 1];
      // A group its thread never entered, or never finished, is nullopt.
      if (begin == UNSET || end == UNSET)
        groups.emplace_back(std::nullopt);
      else
        groups.emplace_back(std::string(input.substr(begin, end - begin)));
    }
    return groups;
  }
  return std::nullopt;
}

}  // namespace url::pattern
