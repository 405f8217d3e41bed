// Services the plug-ins register as managed state of the application. The
// listeners and callbacks they take run on the event-loop thread.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "url/url.h"

namespace platform {

class App;

class DeepLinkService {
 public:
  virtual ~DeepLinkService() = default;
  // Registers every configured desktop scheme for the current user, in order;
  // the first failure ends it. Event-loop thread; registered when this returns.
  [[nodiscard]] virtual Status register_all() = 0;
  // Listener for new-link announcements: a JSON array of URL texts.
  // Event-loop thread; the listener hears every later announcement.
  virtual void on_open_url(std::function<void(std::string_view payload)> listener) = 0;
  // The links of the current launch: nothing, or a list of URLs.
  // Event-loop thread.
  [[nodiscard]] virtual Result<std::optional<std::vector<url::Url>>> get_current() = 0;
  // A second launch's arguments (program path first): exactly one argument
  // that parses as a URL of a configured scheme becomes the current link and
  // is announced to the listeners before this returns. Event-loop thread.
  virtual void handle_cli_arguments(const std::vector<std::string>& args) = 0;
};

struct Notification {
  std::optional<std::string> title;
  std::optional<std::string> body;
};

// How long show waits for the notification daemon to take a notification.
inline constexpr std::chrono::seconds NOTIFICATION_ANSWER_TIMEOUT{5};

class NotificationService {
 public:
  virtual ~NotificationService() = default;
  // Hands the notification to the notification daemon and returns at once;
  // the event loop never waits for the daemon. `done` runs exactly once, on
  // the event-loop thread and never before show returns: with success once
  // the daemon has taken the notification (it answered with its id), else
  // with the failure text: the daemon's or the bus's error, or that no
  // answer came within NOTIFICATION_ANSWER_TIMEOUT. The daemon puts the
  // notification on screen in its own time. Event-loop thread.
  virtual void show(const Notification& notification, std::function<void(Status)> done) = 0;
};

class Opener {
 public:
  virtual ~Opener() = default;
  // Hands the URL to the system's default handler for it.
  // Event-loop thread; the handler opens it in its own time.
  [[nodiscard]] virtual Status open_url(std::string_view url) = 0;
};

// Called on the event-loop thread for each second launch, after the deep-link
// service has taken its arguments.
using SecondInstanceCallback =
    std::function<void(App& app, std::vector<std::string> args, std::string cwd)>;

}  // namespace platform
