// Services the plug-ins register as managed state of the application. The
// listeners and callbacks they take run on the event-loop thread.
#pragma once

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

class NotificationService {
 public:
  virtual ~NotificationService() = default;
  // Success once the notification daemon took it, or the failure text.
  // Event-loop thread; the daemon shows it in its own time.
  [[nodiscard]] virtual Status show(const Notification& notification) = 0;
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
