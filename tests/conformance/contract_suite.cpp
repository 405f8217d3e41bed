// The contract's observable behaviour, as one table of cases that every
// backend must give the same lines for.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "driver.h"
#include "platform/local_assets.h"
#include "platform/menu_roles.h"
#include "test_windows.h"
#include "world.h"

namespace conformance {

namespace {

using platform::App;
using platform::PageLoadEvent;

using brisca::test::window_settings;

// Builds an http address on the local asset host, so a case can navigate to one of its asset
// pages.
url::Url asset(std::string_view path_and_query) {
  return *url::Url::parse("http://" + std::string(platform::local_asset_host()) +
                          std::string(path_and_query));
}

// An ok status reads "ok"; a failure reads as its message, which the expected lines spell out word
// for word.
std::string outcome(const platform::Status& status) { return status ? "ok" : status.error(); }

// Counts the finished loads of a window and records every load event.
platform::PageLoadHandler load_recorder(World& world, std::shared_ptr<int> finished) {
  // The counter is shared so the case's wait conditions can see loads finish; each event line
  // gives the event kind, the address and the window label.
  return [&world, finished](platform::Window& window, const url::Url& url, PageLoadEvent event) {
    world.record(std::string(platform::page_load_event_name(event)) + " " + page_address(url) +
                 " in " + window.label());
    if (event == PageLoadEvent::Finished) ++*finished;
  };
}

void window_lookup_by_label(App& app, World& w) {
  auto finished = std::make_shared<int>(0);
  auto settings = window_settings("main", "page.html?n=1");
  settings.min_inner_size = platform::LogicalSize{390, 640};
  settings.on_page_load = [finished](platform::Window&, const url::Url&, PageLoadEvent event) {
    if (event == PageLoadEvent::Finished) ++*finished;
  };
  auto made = app.create_window(std::move(settings));
  // The comma expression records the failure and then finishes, so the failure is the case's last
  // line.
  if (!made) return w.record("create failed: " + made.error()), w.finish();
  auto handle = app.get_window("main");
  w.record(handle == *made ? "lookup main: the created window" : "lookup main: another window");
  // Lookup matches the label exactly: a different case, a prefix, a trailing space, another label
  // and the empty string all find nothing.
  for (std::string_view label : {"Main", "mai", "main ", "dashboard", ""}) {
    w.record("lookup '" + std::string(label) + "': " + (app.get_window(label) ? "found" : "none"));
  }
  // A second window under a live label is refused with a message that names the label.
  auto twice = app.create_window(window_settings("main", "page.html?n=2"));
  w.record("create again: " + (twice ? std::string("created") : twice.error()));
  // An unparseable start address is refused and leaves no window under its label.
  auto bad = app.create_window(window_settings("bad", "http://[::1"));
  w.record("create with a bad start address: " + (bad ? std::string("created") : bad.error()));
  w.record(std::string("lookup 'bad': ") + (app.get_window("bad") ? "found" : "none"));
  // A window and its web view report the same label.
  w.record("labels " + handle->label() + " " + handle->webview().label());
  w.record(std::string("web view's app: ") + (&handle->webview().app() == &app ? "this" : "other"));
  // The handle is kept past the close to show that each call on a closed window reports "the
  // window is closed", while its label can still be read.
  w.when([finished] { return *finished >= 1; },
         [&app, &w, handle] {
           w.record("open: unminimize " + outcome(handle->unminimize()) + ", show " +
                    outcome(handle->show()) + ", focus " + outcome(handle->set_focus()));
           w.close_window("main");
           // The case waits until lookup no longer finds main before it tries the kept handle.
           w.when([&app] { return !app.get_window("main"); },
                  [&app, &w, handle] {
                    w.record("closed: lookup none");
                    w.record("closed: unminimize " + outcome(handle->unminimize()));
                    w.record("closed: show " + outcome(handle->show()));
                    w.record("closed: focus " + outcome(handle->set_focus()));
                    w.record("closed: navigate " +
                             outcome(handle->webview().navigate(asset("/other.html"))));
                    w.record("closed: label " + handle->label());
                    // A closed window frees its label, so a new window can take it.
                    auto again = app.create_window(window_settings("main", "page.html?n=3"));
                    w.record(again && app.get_window("main") == *again
                                 ? "reopened under the same label"
                                 : "not reopened");
                    w.finish();
                  });
         });
}

void handlers_order_and_init_scripts(App& app, World& w) {
  auto finished = std::make_shared<int>(0);
  auto refused = std::make_shared<bool>(false);
  auto settings = window_settings("main", "page.html?n=1");
  settings.main_frame_init_scripts = {marker_script("first"), marker_script("second")};
  // The handler refuses only the address whose query is "refuse"; the expected lines show that
  // navigate still reports ok and that no load starts for it.
  settings.on_navigation = [&w, refused](const url::Url& target) {
    w.record("navigation " + page_address(target));
    if (target.query() != "refuse") return true;
    *refused = true;
    return false;
  };
  settings.on_new_window = [&w](url::Url target, const platform::NewWindowFeatures&) {
    w.record("new window " + page_address(target));
    return platform::NewWindowResponse::Deny;
  };
  settings.on_page_load = load_recorder(w, finished);
  if (auto made = app.create_window(std::move(settings)); !made) {
    return w.record("create failed: " + made.error()), w.finish();
  }
  // The case waits for the first load so the markers are read from a finished page.
  w.when([finished] { return *finished == 1; },
         [&app, &w, finished, refused] {
           w.read_markers(
               "main", World::Frame::Top, [&app, &w, finished, refused](std::string markers) {
                 w.record("markers " + markers);
                 w.record("navigate " + outcome(app.get_window("main")->webview().navigate(
                                            asset("/page.html?refuse"))));
                 w.when([refused] { return *refused; },
                        [&app, &w, finished] {
                          // The refused navigation leaves the page in place, so this navigate
                          // starts the second load.
                          w.record("navigate " + outcome(app.get_window("main")->webview().navigate(
                                                     asset("/other.html"))));
                          w.when([finished] { return *finished == 2; },
                                 [&w, finished] {
                                   // A navigation started by the page also passes through the
                                   // handler, and the init scripts run again, in their listed
                                   // order, on the new page.
                                   w.page_navigates("main", asset("/page.html?from=page"));
                                   w.when([finished] { return *finished == 3; },
                                          [&w] {
                                            w.read_markers("main", World::Frame::Top,
                                                           [&w](std::string markers) {
                                                             w.record("markers " + markers);
                                                             w.finish();
                                                           });
                                          });
                                 });
                        });
               });
         });
}

void init_scripts_in_the_top_frame_only(App& app, World& w) {
  auto finished = std::make_shared<int>(0);
  auto settings = window_settings("main", "framed.html");
  settings.main_frame_init_scripts = {marker_script("first"), marker_script("second")};
  // A child frame's navigation never reaches the handler.
  settings.on_navigation = [&w](const url::Url& target) {
    w.record("navigation " + page_address(target));
    return true;
  };
  settings.on_page_load = load_recorder(w, finished);
  if (auto made = app.create_window(std::move(settings)); !made) {
    return w.record("create failed: " + made.error()), w.finish();
  }
  w.when([finished] { return *finished == 1; },
         [&w] {
           w.read_markers("main", World::Frame::Top, [&w](std::string top) {
             w.record("top frame " + top);
             // The child frame's markers come back empty, because the init scripts run in the top
             // frame only.
             w.read_markers("main", World::Frame::Child, [&w](std::string child) {
               w.record("child frame " + child);
               w.finish();
             });
           });
         });
}

// The calls run one after the other; each records its outcome.
struct PageCall {
  // The label of the window whose page makes the call.
  std::string window;
  std::string command;
  // The arguments sent with the call; the expected lines show their keys steering how the test
  // handler answers.
  nlohmann::json args;
};

// Each call is made only after the previous one has settled, so the recorded lines keep the
// table's order; the shared vector outlives every callback.
void invoke_in_turn(World& w, std::shared_ptr<std::vector<PageCall>> calls, std::size_t next) {
  // Finishing here also covers an empty list.
  if (next == calls->size()) return w.finish();
  const auto& call = (*calls)[next];
  // The callback reads the call again by its index rather than keeping a reference into the
  // vector.
  w.page_invokes(call.window, call.command, call.args, [&w, calls, next](std::string outcome) {
    const auto& done = (*calls)[next];
    w.record(done.window + " " + done.command + ": " + outcome);
    invoke_in_turn(w, calls, next + 1);
  });
}

void page_commands_pass_the_access_check(App& app, World& w) {
  auto finished = std::make_shared<int>(0);
  // Two windows load the same page; only the one labelled main is expected to pass the access
  // check.
  for (const auto* label : {"main", "other"}) {
    auto settings = window_settings(label, "page.html?n=1");
    settings.on_page_load = [finished](platform::Window&, const url::Url&, PageLoadEvent event) {
      if (event == PageLoadEvent::Finished) ++*finished;
    };
    if (auto made = app.create_window(std::move(settings)); !made) {
      return w.record("create failed: " + made.error()), w.finish();
    }
  }
  // The expected lines show main's native_info and native_notify reaching the handler, while an
  // unknown command, and any command from the window labelled other, is rejected by the access
  // check before the handler sees it.
  auto calls = std::make_shared<std::vector<PageCall>>(std::vector<PageCall>{
      {"main", "native_info", {{"n", 1}, {"text", "é\"<"}}},
      {"main", "native_notify", {{"title", "t"}}},
      {"main", "native_unknown", nlohmann::json::object()},
      {"other", "native_info", nlohmann::json::object()},
      {"main", "native_info", {{"answer", "never"}}},
      {"main", "native_info", {{"answer", "later"}}},
      {"main", "native_info", {{"answer", "twice"}}},
      {"main", "native_info", {{"reply", "not json"}}},
      {"main", "native_info", {{"reply", "alert(1)"}}},
  });
  // Both windows must finish loading before the first call is made.
  w.when([finished] { return *finished == 2; }, [&w, calls] { invoke_in_turn(w, calls, 0); });
}

// A call the handler keeps settles when it is answered; calls made after it
// are answered meanwhile.
void a_kept_call_settles_when_answered(App& app, World& w) {
  auto finished = std::make_shared<int>(0);
  auto settings = window_settings("main", "page.html?n=1");
  settings.on_page_load = [finished](platform::Window&, const url::Url&, PageLoadEvent event) {
    if (event == PageLoadEvent::Finished) ++*finished;
  };
  if (auto made = app.create_window(std::move(settings)); !made) {
    return w.record("create failed: " + made.error()), w.finish();
  }
  w.when([finished] { return *finished == 1; },
         [&w] {
           // The later flag makes the handler keep this call, and the case ends only when the call
           // finally settles.
           w.page_invokes("main", "native_notify", {{"later", true}}, [&w](std::string outcome) {
             w.record("main native_notify: " + outcome);
             w.finish();
           });
           // held_call is set once the handler keeps the call; only then is the second call made.
           w.when([&w] { return w.held_call != nullptr; },
                  [&w] {
                    w.page_invokes("main", "native_info", nlohmann::json::object(),
                                   [&w](std::string outcome) {
                                     w.record("main native_info: " + outcome);
                                     // The exchange clears held_call before resolving, so the kept
                                     // call is answered exactly once, after native_info's own
                                     // answer.
                                     std::exchange(w.held_call, nullptr)->resolve(R"({"late":1})");
                                   });
                  });
         });
}

void menu_building_and_roles(App& app, World& w) {
  auto menu = app.default_menu();
  auto go = app.menu_item("go-dashboard", "Dashboard", true, "CmdOrCtrl+K");
  auto next = app.menu_item("next-page", "Next", true, "CmdOrCtrl+Shift+PageDown");
  // A disabled item is shown with "(off)" in the shown line.
  auto off = app.menu_item("switched-off", "Off", false, "CmdOrCtrl+J");
  // An accelerator that does not parse leaves its item without one, so the shown line lists Plain
  // bare.
  auto plain = app.menu_item("plain", "Plain", true, "CmdOrCtrl+Nope+");
  // A failure to make any of the menu values ends the case with a single line.
  if (!menu || !go || !next || !off || !plain) return w.record("menu values failed"), w.finish();
  std::string ids = "default menu";
  // The default menu's top-level entries are expected as file, edit, view, window and help.
  for (const auto& submenu : menu->entries) ids += " " + submenu.id;
  w.record(ids);

  // The predefined item with the cast role value has no place in the expected shown line; the
  // separator appears as " / ", and the Quit role keeps its accelerator under the text Leave.
  auto more = app.submenu("More Pages", true,
                          {*next, platform::PredefinedItem{platform::MenuRole::Separator, ""},
                           platform::PredefinedItem{static_cast<platform::MenuRole>(-1), "Unknown"},
                           platform::PredefinedItem{platform::MenuRole::Quit, "Leave"}});
  if (!more) return w.record("submenu failed: " + more.error()), w.finish();
  auto go_menu = app.submenu("Go", true, {*go, *off, *plain, *more});
  if (!go_menu) return w.record("submenu failed: " + go_menu.error()), w.finish();
  // Submenu ids come from their text: "Go" gives go and "More Pages" gives more-pages.
  w.record("submenu ids " + go_menu->id + " " + more->id);
  // A bare item cannot sit at the top level, so only the append of the submenu succeeds.
  w.record("append an item: " + outcome(app.append(*menu, *go)));
  w.record("append a submenu: " + outcome(app.append(*menu, *go_menu)));

  // set_menu returns the menu it replaced: none the first time, and the first menu with all its
  // entries the second time.
  auto first = app.set_menu(*menu);
  w.record(!first   ? "first set failed: " + first.error()
           : *first ? "first set had one"
                    : "first set had none");
  auto second = app.set_menu(*menu);
  w.record(second && *second && (*second)->entries.size() == menu->entries.size()
               ? "second set had it"
               : "second set lost it");
  auto events = std::make_shared<int>(0);
  // An event carries the chosen id even when that id names no item, so two events are awaited.
  app.on_menu_event([&w, events](App&, const platform::MenuEvent& event) {
    w.record("event " + event.id);
    ++*events;
  });
  // In the expected shown line, CmdOrCtrl appears as Control and PageDown as PAGEDOWN.
  w.record("shown " + w.shown_menu());
  w.choose_menu_item("go-dashboard");
  w.choose_menu_item("not-an-item");
  w.when([events] { return *events == 2; }, [&w] { w.finish(); });
}

void record_current_link(App& app, World& w) {
  // The service gives an error, no links, or the list of current links, which is joined into one
  // line.
  auto current = app.state<platform::DeepLinkService>().get_current();
  if (!current) return w.record("current failed: " + current.error());
  if (!*current) return w.record("current none");
  std::string line = "current";
  for (const auto& link : **current) line += " " + link.href();
  w.record(line);
}

void launch_link(App& app, World& w) {
  // Records the link the launch itself carried and ends; the launch rows in all_cases supply the
  // arguments.
  record_current_link(app, w);
  w.finish();
}

void second_launch_order(App& app, World& w) {
  auto& links = app.state<platform::DeepLinkService>();
  auto late_added = std::make_shared<bool>(false);
  // The listener hears each announcement's payload, with the links as a JSON array; on its first
  // call it adds a second listener.
  links.on_open_url([&w, &links, late_added](std::string_view payload) {
    w.record("link " + std::string(payload));
    // The exchange makes only the first announcement add a listener.
    if (std::exchange(*late_added, true)) return;
    // One added while an announcement runs hears the next one.
    links.on_open_url(
        [&w](std::string_view payload) { w.record("late listener " + std::string(payload)); });
  });
  // The expected lines put the announcement before the second-launch callback's own line.
  w.second_launch({"brisca://freight-scout/carriers/9"}, "/");
  // Each launch is awaited before the next one, so the lines keep their order.
  w.when([&w] { return w.second_launches == 1; },
         [&app, &w] {
           record_current_link(app, w);
           // Arguments that are not one link of the scheme announce nothing and leave the current
           // link as it was.
           w.second_launch({"two", "args"}, "/");
           w.when([&w] { return w.second_launches == 2; },
                  [&app, &w] {
                    record_current_link(app, w);
                    // The late listener added during the first announcement hears this one, after
                    // the first listener.
                    w.second_launch({"brisca://freight-scout/next"}, "/");
                    w.when([&w] { return w.second_launches == 3; },
                           [&app, &w] {
                             record_current_link(app, w);
                             w.finish();
                           });
                  });
         });
}

void clock_is_monotonic(App& app, World& w) {
  auto first = app.clock().now();
  auto again = app.clock().now();
  // The case requires the first reading to be under one second and a second reading never to be
  // earlier than the first.
  w.record(first.nanos < 1'000'000'000 && again >= first ? "reads never go back"
                                                         : "a read went back");
  w.let_time_pass(platform::Duration::from_millis(50), [&app, &w, first] {
    auto later = app.clock().now();
    // checked_elapsed has no value when later precedes first, and that counts as not keeping up.
    auto elapsed = platform::checked_elapsed(first, later);
    w.record(elapsed && *elapsed >= platform::Duration::from_millis(50)
                 ? "50 ms later it is 50 ms on"
                 : "it did not keep up");
    w.finish();
  });
}

void spawn_runs_every_task(App& app, World& w) {
  auto finished = std::make_shared<int>(0);
  auto settings = window_settings("main", "page.html?n=1");
  settings.on_page_load = load_recorder(w, finished);
  if (auto made = app.create_window(std::move(settings)); !made) {
    return w.record("create failed: " + made.error()), w.finish();
  }
  w.when([finished] { return *finished == 1; },
         [&app, &w, finished] {
           // The counter is atomic because tasks may run on threads other than the event loop.
           auto ran = std::make_shared<std::atomic<int>>(0);
           // There are four increments: three tasks spawned here and one spawned from inside the
           // first.
           app.spawn([&app, ran] {
             app.spawn([ran] { ++*ran; });
             ++*ran;
           });
           app.spawn([ran] { ++*ran; });
           // A task finds the window by its label and navigates it.
           app.spawn([&app, ran] {
             if (auto window = app.get_window("main"))
               (void)window->webview().navigate(asset("/other.html"));
             ++*ran;
           });
           // The case also waits for the navigation's load, so it ends after other.html has
           // finished loading.
           w.when([ran, finished] { return *ran == 4 && *finished == 2; },
                  [&w] {
                    w.record("4 tasks ran");
                    w.finish();
                  });
         });
}

// The calls whose contract promises an error off the event-loop thread give
// it, in every build, rather than stop the program.
void loop_thread_calls_from_a_task(App& app, World& w) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  // Both calls are made from a spawned task, off the event-loop thread, so each must return its
  // error.
  app.spawn([&app, &w, done] {
    auto window = app.create_window(window_settings("main", "page.html?n=1"));
    w.record("create_window: " + (window ? std::string("created") : window.error()));
    auto menu = app.set_menu(platform::Menu{});
    w.record("set_menu: " + (menu ? std::string("set") : menu.error()));
    *done = true;
  });
  // The flag is atomic because the task sets it and the wait reads it.
  w.when([done] { return done->load(); }, [&w] { w.finish(); });
}

std::vector<Case> all_cases() {
  // Each entry gives the case name, the launch arguments, the body and its expected lines in
  // order.
  std::vector<Case> list{
      {"WindowLookupByLabel",
       {},
       window_lookup_by_label,
       {"lookup main: the created window", "lookup 'Main': none", "lookup 'mai': none",
        "lookup 'main ': none", "lookup 'dashboard': none", "lookup '': none",
        "create again: a window with the label `main` already exists",
        "create with a bad start address: invalid start address: " +
            url::Url::parse("http://[::1").error().description,
        "lookup 'bad': none", "labels main main", "web view's app: this",
        "open: unminimize ok, show ok, focus ok", "closed: lookup none",
        "closed: unminimize the window is closed", "closed: show the window is closed",
        "closed: focus the window is closed", "closed: navigate the window is closed",
        "closed: label main", "reopened under the same label"}},
      {"HandlersOrderAndInitScripts",
       {},
       handlers_order_and_init_scripts,
       {"navigation asset:/page.html?n=1", "Started asset:/page.html?n=1 in main",
        "Finished asset:/page.html?n=1 in main", "markers first,second", "navigate ok",
        "navigation asset:/page.html?refuse", "navigate ok", "navigation asset:/other.html",
        "Started asset:/other.html in main", "Finished asset:/other.html in main",
        "navigation asset:/page.html?from=page", "Started asset:/page.html?from=page in main",
        "Finished asset:/page.html?from=page in main", "markers first,second"}},
      {"InitScriptsRunInTheTopFrameOnly",
       {},
       init_scripts_in_the_top_frame_only,
       {"navigation asset:/framed.html", "Started asset:/framed.html in main",
        "Finished asset:/framed.html in main", "top frame first,second", "child frame "}},
      {"MenuBuildingAndRoles",
       {},
       menu_building_and_roles,
       {"default menu file edit view window help", "submenu ids go more-pages",
        "append an item: only a submenu can be a top-level menu entry", "append a submenu: ok",
        "first set had none", "second set had it",
        "shown File: Close Window [Control+W] / Quit [Control+Q]; "
        "Edit: Undo, Redo / Cut, Copy, Paste / Select All; "
        "View: Reload [Control+R], Toggle Fullscreen [F11]; Window: Minimize [Control+M]; "
        "Help: About " +
            conformance_context().package.name +
            "; "
            "Go: Dashboard [Control+K], Off (off), Plain, "
            "More Pages {Next [Control+Shift+PAGEDOWN] / Leave [Control+Q]}",
        "event go-dashboard", "event not-an-item"}},
      {"SecondLaunchAnnouncesBeforeTheCallback",
       {},
       second_launch_order,
       {"link [\"brisca://freight-scout/carriers/9\"]",
        "second launch brisca://freight-scout/carriers/9 in /",
        "current brisca://freight-scout/carriers/9", "second launch two args in /",
        "current brisca://freight-scout/carriers/9", "link [\"brisca://freight-scout/next\"]",
        "late listener [\"brisca://freight-scout/next\"]",
        "second launch brisca://freight-scout/next in /", "current brisca://freight-scout/next"}},
      {"PageCommandsPassTheAccessCheck",
       {},
       page_commands_pass_the_access_check,
       {R"(command native_info from main {"n":1,"text":"é\"<"})",
        R"(main native_info: resolved {"got":{"n":1,"text":"é\"<"}})",
        R"(command native_notify from main {"title":"t"})",
        R"(main native_notify: rejected {"reason":"declined"})",
        R"(main native_unknown: rejected "Command native_unknown not allowed by ACL")",
        R"(other native_info: rejected "Command native_info not allowed by ACL")",
        // Released unanswered, at once or from a task: rejected. Answered
        // twice: the first answer stands.
        R"(command native_info from main {"answer":"never"})",
        R"(main native_info: rejected "the command was not answered")",
        R"(command native_info from main {"answer":"later"})",
        R"(main native_info: rejected "the command was not answered")",
        R"(command native_info from main {"answer":"twice"})",
        R"(main native_info: resolved {"got":{"answer":"twice"}})",
        // An answer that is not JSON, such as a bare script, is refused.
        R"(command native_info from main {"reply":"not json"})",
        R"(main native_info: rejected "the command answered with malformed JSON")",
        R"--(command native_info from main {"reply":"alert(1)"})--",
        R"(main native_info: rejected "the command answered with malformed JSON")"}},
      {"LoopThreadCallsFromATaskGiveTheirErrors",
       {},
       loop_thread_calls_from_a_task,
       {"create_window: windows are created on the event-loop thread",
        "set_menu: the menu is set on the event-loop thread"}},
      {"AKeptCallSettlesWhenAnswered",
       {},
       a_kept_call_settles_when_answered,
       {R"(command native_notify from main {"later":true})", R"(command native_info from main {})",
        R"(main native_info: resolved {"got":{}})", R"(main native_notify: resolved {"late":1})"}},
      {"ClockIsMonotonic",
       {},
       clock_is_monotonic,
       {"reads never go back", "50 ms later it is 50 ms on"}},
      {"SpawnRunsEveryTask",
       {},
       spawn_runs_every_task,
       {"Started asset:/page.html?n=1 in main", "Finished asset:/page.html?n=1 in main",
        "Started asset:/other.html in main", "Finished asset:/other.html in main", "4 tasks ran"}},
  };
  // The launch's own link: exactly one argument, a URL of the configured scheme.
  const std::vector<std::pair<std::vector<std::string>, std::string>> launches{
      {{}, "current none"},
      {{"brisca://freight-scout/carriers/7?tab=a"},
       "current brisca://freight-scout/carriers/7?tab=a"},
      {{"BRISCA://freight-scout/x"}, "current brisca://freight-scout/x"},
      {{"https://example.com/"}, "current none"},
      {{"brisca://freight-scout/a", "brisca://freight-scout/b"}, "current none"},
      {{"not a url"}, "current none"},
      {{""}, "current none"},
  };
  // Each launch row becomes its own case, named LaunchLink followed by its index; LaunchLink2, for
  // example, has an upper-case scheme that is expected back in lower case.
  for (std::size_t i = 0; i < launches.size(); ++i) {
    list.push_back(
        {"LaunchLink" + std::to_string(i), launches[i].first, launch_link, {launches[i].second}});
  }
  return list;
}

class Contract : public ::testing::TestWithParam<Case> {};

TEST_P(Contract, GivesTheSameLinesOnEveryBackend) {
  const Case& c = GetParam();
  // The driver runs the case and returns the lines it recorded, which must equal the expected
  // lines in order.
  auto lines = driver().run(c);
  std::string recorded;
  for (const auto& line : lines) recorded += "\n  " + line;
  // On a mismatch, the recorded lines are printed one per indented line.
  EXPECT_EQ(lines, c.expected) << "recorded:" << recorded;
}

// Test names come from the case names, so each name must be unique and usable as a test name.
INSTANTIATE_TEST_SUITE_P(Cases, Contract, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace

// Failures name the case rather than dump its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const std::vector<Case>& cases() {
  // The table is built once, on the first call, and the instantiation and any later reader share
  // it.
  static const std::vector<Case> list = all_cases();
  return list;
}

}  // namespace conformance
