// Services the plug-ins register as managed state of the application.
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
  // the first failure ends it.
  virtual Status register_all() = 0;
  // Listener for new-link announcements: a JSON array of URL texts.
  virtual void on_open_url(std::function<void(std::string_view payload)> listener) = 0;
  // The links of the current launch: nothing, or a list of URLs.
  virtual Result<std::optional<std::vector<url::Url>>> get_current() = 0;
  // A second launch's arguments (program path first): exactly one argument
  // that parses as a URL of a configured scheme becomes the current link and
  // is announced to the listeners before this returns.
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
  virtual Status show(const Notification& notification) = 0;
};

class Opener {
 public:
  virtual ~Opener() = default;
  // Hands the URL to the system's default handler for it.
  virtual Status open_url(std::string_view url) = 0;
};

using SecondInstanceCallback =
    std::function<void(App& app, std::vector<std::string> args, std::string cwd)>;

}  // namespace platform
