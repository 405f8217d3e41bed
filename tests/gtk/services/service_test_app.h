// An application with nothing but managed state and a context: enough to
// start the backend's service plug-ins outside the shell.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/app.h"

namespace brisca::test {

// Builds the context that the service plug-ins read: the given identifier, a product name, and
// deep-link settings that declare the one desktop scheme brisca.
inline context::ShellContext service_context(std::string identifier) {
  context::ShellContext context;
  auto& record = context.config_record;
  record.identifier = std::move(identifier);
  record.product_name = "Brisca Directory";
  record.plugin_settings.emplace("deep-link",
                                 nlohmann::json::parse(R"({"desktop":{"schemes":["brisca"]}})"));
  return context;
}

// Only context, clock and managed state work. Window and menu calls fail with unsupported(),
// get_window finds nothing, and listeners are dropped.
class ServiceTestApp final : public platform::App {
 public:
  explicit ServiceTestApp(context::ShellContext context) : context_(std::move(context)) {}

  const context::ShellContext& context() const override { return context_; }
  std::shared_ptr<platform::Window> get_window(std::string_view) override { return nullptr; }
  [[nodiscard]] platform::Result<std::shared_ptr<platform::Window>> create_window(
      platform::WindowSettings) override {
    return unsupported();
  }
  // The function is discarded without being run.
  void spawn(std::function<void()>) override {}
  const platform::Clock& clock() const override { return clock_; }
  [[nodiscard]] platform::Result<platform::Menu> default_menu() override { return unsupported(); }
  [[nodiscard]] platform::Result<platform::MenuItem> menu_item(std::string, std::string, bool,
                                                               std::string_view) override {
    return unsupported();
  }
  [[nodiscard]] platform::Result<platform::Submenu> submenu(
      std::string, bool, std::vector<platform::MenuEntry>) override {
    return unsupported();
  }
  [[nodiscard]] platform::Status append(platform::Menu&, platform::MenuEntry) override {
    return unsupported();
  }
  [[nodiscard]] platform::Result<std::optional<platform::Menu>> set_menu(platform::Menu) override {
    return unsupported();
  }
  void on_menu_event(platform::MenuEventListener) override {}
  // Tests turn the main context themselves, so reaching run ends the process.
  [[noreturn]] void run() override { std::abort(); }

 protected:
  // states_ is mutable so that this const accessor can hand out a registry that can be changed.
  platform::StateRegistry& states() const override { return states_; }

 private:
  struct NoClock final : platform::Clock {
    // Every reading is the same default instant, so no time ever passes for a service that
    // measures it.
    platform::MonotonicInstant now() const override { return {}; }
  };
  // One error for every unsupported call; std::unexpected converts into each Result and Status
  // type.
  static std::unexpected<std::string> unsupported() {
    return platform::error("not part of this test");
  }

  context::ShellContext context_;
  mutable platform::StateRegistry states_;
  NoClock clock_;
};

}  // namespace brisca::test
