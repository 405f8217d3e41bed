#include "main_frame_load.h"

#include <utility>

namespace platform::gtk {

void MainFrameLoad::shell_requested(url::Url target) { shell_request_ = std::move(target); }

void MainFrameLoad::let_through(url::Url target, bool own) {
  if (shell_request_ == target) shell_request_.reset();
  next_ = Navigation{std::move(target), own};
}

void MainFrameLoad::start(url::Url current) {
  auto next = std::exchange(next_, {});
  own_ = next ? next->own : true;
  page_ = next ? std::move(next->target) : std::move(current);
  judged_.reset();
  reported_ = false;
}

void MainFrameLoad::judge(url::Url target) { judged_ = std::move(target); }

std::optional<url::Url> MainFrameLoad::report_start() {
  if (!page_ || reported_) return std::nullopt;
  reported_ = true;
  return page_;
}

void MainFrameLoad::end() {
  page_.reset();
  reported_ = false;
}

}  // namespace platform::gtk
