// The application-wide menu: values built by the application, set once.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/result.h"

namespace platform {

class App;

// "CmdOrCtrl+K" and the like; CmdOrCtrl is Control here.
struct Accelerator {
  bool control = false;
  bool shift = false;
  bool alt = false;
  bool super = false;
  std::string key;  // "K", "1", "F5", ...
  friend bool operator==(const Accelerator&, const Accelerator&) = default;
};
// nullopt when the text does not parse.
[[nodiscard]] std::optional<Accelerator> parse_accelerator(std::string_view text);

struct MenuItem {
  std::string id;
  std::string text;
  bool enabled = true;
  std::optional<Accelerator> accelerator;
};

// What a platform-provided entry does. Separator ends a section of a
// submenu and is no entry of its own.
enum class MenuRole {
  CloseWindow,
  Quit,
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  Reload,
  Fullscreen,
  Minimize,
  About,
  Separator,
};

// Platform-provided entries of the default menu (quit, copy, about, ...).
struct PredefinedItem {
  MenuRole role;
  std::string text;
};

struct Submenu;
using MenuEntry = std::variant<MenuItem, PredefinedItem, Submenu>;

struct Submenu {
  std::string id;  // the platform's
  std::string text;
  bool enabled = true;
  std::vector<MenuEntry> entries;
};

struct Menu {
  std::vector<Submenu> entries;  // top level
};

struct MenuEvent {
  std::string id;
};

using MenuEventListener = std::function<void(App& app, const MenuEvent& event)>;

}  // namespace platform
