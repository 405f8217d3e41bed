// What a window knows of its main frame's loads. WebKitGTK names no frame
// for a navigation decision, so each decision let through is kept under its
// target address until a main-frame load says which address it carries;
// a child frame's decision never changes the record of another address.
// Transitions are verbs; the queries change nothing.
//
//   signal                                     transition
//   decide-policy, navigation of any frame     let_through (a main-frame
//                                              redirect hop: none, the load
//                                              keeps its record)
//   the shell's own webkit_web_view_load_uri   shell_requested
//   load-changed STARTED                       start
//   resource-load-started, main resource       settle (the first address wins)
//   decide-policy, main-frame response         settle, record_judged
//   load-failed (main frame only)              settle, record_judged
//   load-changed COMMITTED                     settle, commit
//   load-changed FINISHED                      end
//   the opaque-frame script's message          opaque_frame_seen
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "url/url.h"

namespace platform::gtk {

// The address a load carries has no fragment; a decision's may.
inline bool same_address(const url::Url& a, const url::Url& b) {
  return a.serialize_without_fragment() == b.serialize_without_fragment();
}

class MainFrameLoad {
 public:
  // The shell asked the web view to load `target` in the main frame.
  void shell_requested(url::Url target);
  // A navigation of whichever frame was let through. `own`: asked for by the
  // window's page, the user or the shell, not by a frame without a click.
  // The newest decision for an address replaces an older one.
  void let_through(url::Url target, bool own);
  // The main frame's load started; its address is not known yet.
  void start();
  // The main frame's load carries `address`: it takes the decision let
  // through for that address. A load that the shell asked for is the
  // shell's; one that nobody let through is nobody's own. Once per load.
  void settle(const url::Url& address);
  // The handler judged `target` for the current load.
  void record_judged(url::Url target);
  // The Started event is being reported: the page, the first time only.
  std::optional<url::Url> report_start();
  // The load ended, finished or not.
  void end();
  // The main frame holds a new document at `address`, with no frame yet.
  void commit(url::Url address);
  // A frame of an opaque origin reported itself in the current document.
  void opaque_frame_seen() { opaque_frame_ = true; }

  bool requested_by_shell(const url::Url& target) const {
    return shell_request_ && same_address(*shell_request_, target);
  }
  bool judged(const url::Url& target) const { return judged_ == target; }
  // A load started whose Started event was not reported.
  bool start_unreported() const { return started_ && !reported_; }
  bool own() const { return load_ && load_->own; }
  // The document the main frame shows, once one committed.
  const std::optional<url::Url>& document() const { return document_; }
  // The current document holds (or held) a frame of an opaque origin, whose
  // requests carry the page's Referer.
  bool opaque_frame() const { return opaque_frame_; }

 private:
  struct Navigation {
    url::Url target;
    bool own;
  };
  // Enough for the decisions that land between a main-frame decision and
  // its load; a flood of frames' decisions only drops older ones, which
  // then count as nobody's.
  static constexpr std::size_t KEPT = 32;

  std::optional<url::Url> shell_request_;
  std::vector<Navigation> let_through_;  // oldest first
  bool started_ = false;
  std::optional<Navigation> load_;
  std::optional<url::Url> judged_;
  bool reported_ = false;
  std::optional<url::Url> document_;
  bool opaque_frame_ = false;
};

}  // namespace platform::gtk
