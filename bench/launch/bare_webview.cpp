// The reference for the launch benchmarks: a bare GTK 4 + WebKitGTK window
// of the shell's size and title that loads one page, and nothing else.
//   brisca-bare-webview URI        show the page until the process is ended
//   brisca-bare-webview --no-window  end in main(): the cost of loading the libraries
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstring>

namespace {

void activate(GtkApplication* app, gpointer uri) {
  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_title(GTK_WINDOW(window), "Brisca Directory");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 860);
  GtkWidget* view = webkit_web_view_new();
  gtk_window_set_child(GTK_WINDOW(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), static_cast<const char*>(uri));
  gtk_window_present(GTK_WINDOW(window));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  if (std::strcmp(argv[1], "--no-window") == 0) return 0;
  GtkApplication* app = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(activate), argv[1]);
  // The page address is ours, not GApplication's to parse.
  char* program_only[] = {argv[0], nullptr};
  int status = g_application_run(G_APPLICATION(app), 1, program_only);
  g_object_unref(app);
  return status;
}
