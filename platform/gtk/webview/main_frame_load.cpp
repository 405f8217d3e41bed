/*
 * Keeps a window's main-frame record: decisions let through wait by address until start, then
 * settle pairs one with the load, report_start yields its address once, and end closes it.
 */
#include "main_frame_load.h"

#include <algorithm>
#include <utility>

namespace platform::gtk {

void MainFrameLoad::shell_requested(url::Url target) { shell_request_ = std::move(target); }

void MainFrameLoad::let_through(url::Url target, bool own) {
  std::erase_if(let_through_,
                [&](const Navigation& kept) { return same_address(kept.target, target); });
  // Older copies of the address go first, so at 32 distinct kept decisions the oldest is dropped
  // before the new one is appended.
  if (let_through_.size() == KEPT) let_through_.erase(let_through_.begin());
  let_through_.push_back({std::move(target), own});
}

void MainFrameLoad::start() {
  started_ = true;
  load_.reset();
  judged_.reset();
  reported_ = false;
}

void MainFrameLoad::settle(const url::Url& address) {
  // Settles only between start and end, and only once, so later addresses such as a redirect's
  // keep the first record.
  if (!started_ || load_) return;
  auto found = std::find_if(let_through_.begin(), let_through_.end(), [&](const Navigation& kept) {
    return same_address(kept.target, address);
  });
  Navigation load{address, false};
  if (found != let_through_.end()) {
    load = std::move(*found);
    let_through_.erase(found);
  }
  // A shell request for this address makes the load own even when its decision was dropped or was
  // not own.
  if (shell_request_ && same_address(*shell_request_, address)) {
    load.own = true;
    shell_request_.reset();
  }
  load_ = std::move(load);
}

void MainFrameLoad::record_judged(url::Url target) { judged_ = std::move(target); }

std::optional<url::Url> MainFrameLoad::report_start() {
  if (!load_ || reported_) return std::nullopt;
  reported_ = true;
  return load_->target;
}

void MainFrameLoad::end() {
  started_ = false;
  load_.reset();
  reported_ = false;
}

void MainFrameLoad::commit(url::Url address) {
  document_ = std::move(address);
  opaque_frame_ = false;
}

}  // namespace platform::gtk
