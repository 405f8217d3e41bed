/*
 * Puts the application's menu bar on a GtkApplication. install registers one "menu" action whose
 * string parameter is an application item's id, plus one action per predefined role, the roles'
 * default accelerators and an empty menu model as the bar. set rebuilds that model from a Menu,
 * replaces the accelerators of application items and returns the previous menu. Activating an
 * application item reaches on_item, which reports the id to the listeners. Role actions work on
 * the active window through GTK or the web-view engine.
 */
#include "menu_bar.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "platform/app.h"
#include "platform/menu_roles.h"

namespace platform::gtk {

namespace {

// The action of every role of menu_roles().
struct RoleAction {
  MenuRole role;
  const char* action;  // detailed action name
};

// The six edit roles share one action with a string parameter. "app.edit::undo" is the detailed
// name of action edit with target "undo".
constexpr std::array ROLE_ACTIONS{
    RoleAction{MenuRole::CloseWindow, "app.close-window"},
    RoleAction{MenuRole::Quit, "app.quit"},
    RoleAction{MenuRole::Undo, "app.edit::undo"},
    RoleAction{MenuRole::Redo, "app.edit::redo"},
    RoleAction{MenuRole::Cut, "app.edit::cut"},
    RoleAction{MenuRole::Copy, "app.edit::copy"},
    RoleAction{MenuRole::Paste, "app.edit::paste"},
    RoleAction{MenuRole::SelectAll, "app.edit::select-all"},
    RoleAction{MenuRole::Reload, "app.reload"},
    RoleAction{MenuRole::Fullscreen, "app.fullscreen"},
    RoleAction{MenuRole::Minimize, "app.minimize"},
    RoleAction{MenuRole::About, "app.about"},
};

// A role gets an action only when it is both in menu_roles() and in ROLE_ACTIONS. Separator and
// any other role gets null, and its item is then left out.
const char* role_action(MenuRole role) {
  if (!find_menu_role(role)) return nullptr;
  for (const auto& known : ROLE_ACTIONS) {
    if (known.role == role) return known.action;
  }
  return nullptr;
}

// The entries' callbacks get the menu bar as their data.
const MenuBar& bar_of(gpointer data) { return *static_cast<const MenuBar*>(data); }

// Null when the application has no active window. Every action below then does nothing, except
// about, which opens its dialog without a parent.
GtkWindow* active_window(gpointer bar) {
  return gtk_application_get_active_window(bar_of(bar).application());
}

void close_window(GSimpleAction*, GVariant*, gpointer bar) {
  if (auto* window = active_window(bar)) gtk_window_close(window);
}

void quit(GSimpleAction*, GVariant*, gpointer bar) {
  g_application_quit(G_APPLICATION(bar_of(bar).application()));
}

void edit(GSimpleAction*, GVariant* parameter, gpointer bar) {
  if (auto* window = active_window(bar)) {
    // The parameter is the action's target, e.g. "select-all", and it is handed to the engine for
    // the active window.
    bar_of(bar).web_views().edit(window, g_variant_get_string(parameter, nullptr));
  }
}

void reload(GSimpleAction*, GVariant*, gpointer bar) {
  if (auto* window = active_window(bar)) bar_of(bar).web_views().reload(window);
}

void fullscreen(GSimpleAction*, GVariant*, gpointer bar) {
  auto* window = active_window(bar);
  if (!window) return;
  if (gtk_window_is_fullscreen(window)) {
    gtk_window_unfullscreen(window);
  } else {
    gtk_window_fullscreen(window);
  }
}

void minimize(GSimpleAction*, GVariant*, gpointer bar) {
  if (auto* window = active_window(bar)) gtk_window_minimize(window);
}

struct AboutText {
  std::string name;
  std::string version;
};

void about(GSimpleAction* action, GVariant*, gpointer bar) {
  // The text was attached in install with g_object_set_data_full, so it lives as long as the
  // action.
  auto* text = static_cast<AboutText*>(g_object_get_data(G_OBJECT(action), "about-text"));
  gtk_show_about_dialog(active_window(bar), "program-name", text->name.c_str(), "version",
                        text->version.c_str(), "title", ("About " + text->name).c_str(), nullptr);
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  // The lengths are compared first, so std::equal never reads past the end of b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// parse_accelerator gives named keys in upper case ("PAGEDOWN").
std::string key_name(std::string_view key) {
  // Maps accelerator key names to GDK key names. Matching ignores case, so "PAGEDOWN" gives
  // "Page_Down" and "pageup" gives "Page_Up".
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 24> NAMES{{
      {"Plus", "plus"},
      {"Space", "space"},
      {"Enter", "Return"},
      {"Return", "Return"},
      {"Esc", "Escape"},
      {"Escape", "Escape"},
      {"Tab", "Tab"},
      {"Backspace", "BackSpace"},
      {"Delete", "Delete"},
      {"Up", "Up"},
      {"Down", "Down"},
      {"Left", "Left"},
      {"Right", "Right"},
      {"Home", "Home"},
      {"End", "End"},
      {"PageUp", "Page_Up"},
      {"PageDown", "Page_Down"},
      {",", "comma"},
      {".", "period"},
      {"-", "minus"},
      {"=", "equal"},
      {"/", "slash"},
      {"Minus", "minus"},
      {"Insert", "Insert"},
  }};
  for (const auto& [from, to] : NAMES) {
    if (same_ignoring_case(key, from)) return std::string(to);
  }
  // A single letter becomes lower case, e.g. "W" gives "w". Other keys, such as "F11" or a digit,
  // pass unchanged for GTK to judge.
  if (key.size() == 1 && std::isalpha(static_cast<unsigned char>(key[0]))) {
    return std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(key[0]))));
  }
  return std::string(key);
}

}  // namespace

// Builds a GTK accelerator string with the modifier tags in the order Control, Shift, Alt, Super,
// then the key. Example: control and shift with key "PageDown" give "<Control><Shift>Page_Down".
std::optional<std::string> gtk_accelerator(const Accelerator& accelerator) {
  std::string text;
  if (accelerator.control) text += "<Control>";
  if (accelerator.shift) text += "<Shift>";
  if (accelerator.alt) text += "<Alt>";
  if (accelerator.super) text += "<Super>";
  text += key_name(accelerator.key);
  guint key = 0;
  GdkModifierType mods{};
  // The string is returned only when GTK parses it to a non-zero key; otherwise nullopt, and
  // callers then set no accelerator.
  if (!gtk_accelerator_parse(text.c_str(), &key, &mods) || key == 0) return std::nullopt;
  return text;
}

void MenuBar::install(GtkApplication* application, App& app, WebViewEngine& web_views,
                      const context::PackageDetails& package) {
  application_ = application;
  app_ = &app;
  web_views_ = &web_views;

  // One action serves every application item; its string parameter carries the item's id to
  // on_item.
  auto menu_action = adopt(g_simple_action_new("menu", G_VARIANT_TYPE_STRING));
  g_signal_connect(menu_action.get(), "activate", G_CALLBACK(on_item), this);
  g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(menu_action.get()));

  const GActionEntry entries[] = {
      {"close-window", close_window, nullptr, nullptr, nullptr, {}},
      {"quit", quit, nullptr, nullptr, nullptr, {}},
      {"edit", edit, "s", nullptr, nullptr, {}},
      {"reload", reload, nullptr, nullptr, nullptr, {}},
      {"fullscreen", fullscreen, nullptr, nullptr, nullptr, {}},
      {"minimize", minimize, nullptr, nullptr, nullptr, {}},
      {"about", about, nullptr, nullptr, nullptr, {}},
  };
  // Each entry's callback gets this MenuBar as data, which bar_of reads back. Only edit takes a
  // parameter, of type "s".
  g_action_map_add_action_entries(G_ACTION_MAP(application), entries, G_N_ELEMENTS(entries), this);
  auto* about_action = g_action_map_lookup_action(G_ACTION_MAP(application), "about");
  g_object_set_data_full(G_OBJECT(about_action), "about-text",
                         new AboutText{package.name, package.version.to_string()},
                         [](gpointer text) { delete static_cast<AboutText*>(text); });

  // A role is given no accelerator when its text does not parse, when GTK rejects the result, or
  // when it has no action.
  for (const auto& role : menu_roles()) {
    auto accelerator = parse_accelerator(role.accelerator);
    auto accel = accelerator ? gtk_accelerator(*accelerator) : std::nullopt;
    const char* action = role_action(role.role);
    if (!accel || !action) continue;
    const char* accels[] = {accel->c_str(), nullptr};
    gtk_application_set_accels_for_action(application, action, accels);
  }

  // bar_ is kept so that set can refill this same model in place.
  bar_ = adopt(g_menu_new());
  gtk_application_set_menubar(application, G_MENU_MODEL(bar_.get()));
}

Result<std::optional<Menu>> MenuBar::set(Menu menu) {
  // Calling set before install, while application_ is still null, is an error and changes nothing.
  if (!application_) return error("the menu bar is not ready before the event loop starts");
  std::vector<GObjectPtr<GMenu>> built;
  built.reserve(menu.entries.size());
  // Every submenu is built before the bar is touched.
  for (const auto& submenu : menu.entries) built.push_back(build(submenu.entries));

  // The bar model that GTK already shows is emptied and refilled, so no new menubar has to be set.
  g_menu_remove_all(bar_.get());
  for (std::size_t i = 0; i < built.size(); ++i) {
    g_menu_append_submenu(bar_.get(), menu.entries[i].text.c_str(), G_MENU_MODEL(built[i].get()));
  }
  const char* none[] = {nullptr};
  // Removes only the accelerators that the previous set added, recorded in accel_actions_. The
  // role accelerators set by install stay.
  for (const auto& name : accel_actions_) {
    gtk_application_set_accels_for_action(application_, name.c_str(), none);
  }
  accel_actions_.clear();
  // Disabled items and items without an accelerator get no accelerator.
  for (const auto& submenu : menu.entries) set_accels(submenu.entries);

  return std::exchange(current_, std::move(menu));
}

// Builds a GMenu whose separators split it into sections. An empty section is not appended, so
// leading or repeated separators add nothing. Example: Undo, Redo, separator, Cut gives two
// sections, {Undo, Redo} and {Cut}.
GObjectPtr<GMenu> MenuBar::build(const std::vector<MenuEntry>& entries) {
  auto menu = adopt(g_menu_new());
  auto section = adopt(g_menu_new());
  auto close_section = [&] {
    if (g_menu_model_get_n_items(G_MENU_MODEL(section.get())) > 0) {
      g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(section.get()));
    }
    section = adopt(g_menu_new());
  };
  for (const auto& entry : entries) {
    if (const auto* item = std::get_if<MenuItem>(&entry)) {
      // The item starts with no action; one is set only for an enabled item.
      auto gitem = adopt(g_menu_item_new(item->text.c_str(), nullptr));
      // A disabled item has no action, so GTK shows it insensitive.
      if (item->enabled) {
        g_menu_item_set_action_and_target_value(gitem.get(), "app.menu",
                                                g_variant_new_string(item->id.c_str()));
      }
      g_menu_append_item(section.get(), gitem.get());
    } else if (const auto* predefined = std::get_if<PredefinedItem>(&entry)) {
      if (predefined->role == MenuRole::Separator) {
        close_section();
      } else if (const char* action = role_action(predefined->role)) {
        g_menu_append(section.get(), predefined->text.c_str(), action);
      }
    } else {
      const auto& sub = std::get<Submenu>(entry);
      // Nested submenus are built recursively, each with its own sections.
      auto built = build(sub.entries);
      g_menu_append_submenu(section.get(), sub.text.c_str(), G_MENU_MODEL(built.get()));
    }
  }
  close_section();
  return menu;
}

void MenuBar::set_accels(const std::vector<MenuEntry>& entries) {
  for (const auto& entry : entries) {
    if (const auto* item = std::get_if<MenuItem>(&entry)) {
      if (!item->enabled || !item->accelerator) continue;
      auto accel = gtk_accelerator(*item->accelerator);
      if (!accel) continue;
      // The floating variant is sunk so that adopt owns a real reference. For id "save", the
      // detailed name is "app.menu('save')".
      auto target = adopt(g_variant_ref_sink(g_variant_new_string(item->id.c_str())));
      GMemoryPtr<char> name(g_action_print_detailed_name("app.menu", target.get()));
      const char* accels[] = {accel->c_str(), nullptr};
      gtk_application_set_accels_for_action(application_, name.get(), accels);
      // The name is recorded so that the next set can clear this accelerator.
      accel_actions_.emplace_back(name.get());
    } else if (const auto* sub = std::get_if<Submenu>(&entry)) {
      set_accels(sub->entries);
    }
  }
}

void MenuBar::on_item(GSimpleAction*, GVariant* parameter, gpointer self) {
  auto& bar = *static_cast<MenuBar*>(self);
  // The id comes from the "menu" action's string parameter.
  MenuEvent event{g_variant_get_string(parameter, nullptr)};
  // A listener may add listeners; call the ones present now.
  auto listeners = bar.listeners_;
  for (const auto& listener : listeners) listener(*bar.app_, event);
}

}  // namespace platform::gtk
