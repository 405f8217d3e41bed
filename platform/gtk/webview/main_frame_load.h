// What a window knows of its main frame's current load, from the web view's
// navigation, response and load signals: which navigation it is, whether the
// window's page, the user or the shell asked for it, whether it was judged,
// whether its Started event was reported, and whether the document it
// committed holds a frame of an opaque origin. Transitions are verbs; the
// queries change nothing.
#pragma once

#include <optional>

#include "url/url.h"

namespace platform::gtk {

class MainFrameLoad {
 public:
  // The shell asked the web view to load `target`.
  void shell_requested(url::Url target);
  // A navigation was let through; when a main-frame load starts next, it is
  // this one. `own`: asked for by the window's page, the user or the shell,
  // not by a frame without a click.
  void let_through(url::Url target, bool own);
  // The main frame's load started; `current` is its page when nothing was
  // let through (a reload, a step in history).
  void start(url::Url current);
  // The handler judged `target` for the current load.
  void judge(url::Url target);
  // The Started event is being reported: the page, the first time only.
  std::optional<url::Url> report_start();
  // The load ended, finished or not.
  void end();
  // The main frame holds a new document, which holds no frame yet.
  void commit() { opaque_frame_ = false; }
  // A frame of an opaque origin reported itself in the current document.
  void opaque_frame_seen() { opaque_frame_ = true; }

  bool requested_by_shell(const url::Url& target) const { return shell_request_ == target; }
  bool judged(const url::Url& target) const { return judged_ == target; }
  // A load started whose Started event was not reported.
  bool start_unreported() const { return page_ && !reported_; }
  bool own() const { return own_; }
  // The current document holds (or held) a frame of an opaque origin, whose
  // requests carry the page's Referer.
  bool opaque_frame() const { return opaque_frame_; }

 private:
  struct Navigation {
    url::Url target;
    bool own;
  };
  std::optional<url::Url> shell_request_;
  std::optional<Navigation> next_;
  std::optional<url::Url> page_;
  std::optional<url::Url> judged_;
  bool own_ = true;
  bool reported_ = false;
  bool opaque_frame_ = false;
};

}  // namespace platform::gtk
