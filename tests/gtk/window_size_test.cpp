// A window's inner size is its web view's; the menu bar comes on top.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include "desktop_harness.h"
#include "test_handlers.h"

namespace {

using desktop::record;

// Looked up on each call rather than kept, so each check sees the web view as it is then.
GtkWidget* main_view() { return GTK_WIDGET(desktop::web_view("main")); }

// Records the web view's allocation once the window has been laid out.
void report_once_allocated() {
  // Before the view is mapped with a nonzero height, its sizes read 0 and the report would be
  // meaningless.
  auto laid_out = [] {
    return gtk_widget_get_mapped(main_view()) && gtk_widget_get_height(main_view()) > 0;
  };
  desktop::when(laid_out, "the window's layout", [] {
    GtkWidget* view = main_view();
    GtkWidget* window = GTK_WIDGET(gtk_widget_get_root(view));
    record("view " + std::to_string(gtk_widget_get_width(view)) + "x" +
           std::to_string(gtk_widget_get_height(view)));
    // "yes" shows that the menu bar takes space in the window on top of the requested inner size,
    // not out of it.
    record(std::string("taller ") +
           (gtk_widget_get_height(window) > gtk_widget_get_height(view) ? "yes" : "no"));
    desktop::quit();
  });
}

TEST(WindowSize, TheWebViewGetsTheInnerSizeBelowTheMenuBar) {
  auto result = desktop::run_in_child([] {
    desktop::run_app([](platform::App& app) -> platform::Status {
      auto menu = app.default_menu();
      if (!menu) return platform::error(menu.error());
      if (auto set = app.set_menu(std::move(*menu)); !set) return platform::error(set.error());
      auto settings = desktop::window_settings("main", "about:blank");
      // The test expects the view to get exactly 1280x860, which is this inner size.
      settings.inner_size = {1280, 860};
      settings.min_inner_size = platform::LogicalSize{390, 640};
      settings.on_page_load = [](platform::Window&, const url::Url&,
                                 platform::PageLoadEvent event) {
        // Only the Finished event reports, and the started flag is not needed here because
        // report_once_allocated quits the app.
        if (event != platform::PageLoadEvent::Finished) return;
        report_once_allocated();
      };
      auto window = app.create_window(std::move(settings));
      if (!window) return platform::error(window.error());
      return {};
    });
  });
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.lines, (std::vector<std::string>{"view 1280x860", "taller yes"}));
}

}  // namespace
