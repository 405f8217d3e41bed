// Runs a real GtkApplication in a child process, one per test case, since
// the event loop ends its process. The child reports what it saw as lines
// through a pipe; the test asserts on them in the parent.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <webkit/webkit.h>

#include "context/shell_context.h"
#include "platform/app.h"

namespace desktop {

struct ChildResult {
  int exit_code = -1;  // 128 + signal when killed
  std::vector<std::string> lines;
  std::string errors;  // the child's standard error
};

// Forks; the child runs `body`, which must not return (run_app ends it).
ChildResult run_in_child(const std::function<void()>& body);

// In the child -------------------------------------------------------------

void record(std::string_view line);
// Ends the event loop; the child exits with the loop's code (0).
void quit();
void after_ms(unsigned ms, std::function<void()> task);
// Runs `then` once `ready` holds, checking on the event loop. A case whose
// condition never comes ends the child with code 6 and "gave up waiting for
// <what>" on standard error, within `timeout_ms`.
void when(std::function<bool()> ready, std::string what, std::function<void()> then,
          unsigned timeout_ms = 20000);
// The same for a script in the window's page whose result is JSON `true`.
void when_page(std::string_view label, std::string body, std::string what,
               std::function<void()> then, unsigned timeout_ms = 20000);
// How many lines this child has recorded that start with the prefix.
std::size_t recorded(std::string_view prefix);
// Records the program's log from here on as "log <LEVEL> <message>".
void record_log();

// From here on, every request a web view of this child makes of the program,
// counted as the program's handlers see it but before they answer:
// "navigation <uri>", "new-window <uri>", "response <uri>" (policy decisions)
// and "create <uri>" (a script's window.open). They are not recorded.
void watch_requests();
// How many such requests of the kind ("navigation", ...) so far, for an
// address that ends with `ending`.
std::size_t requests(std::string_view kind, std::string_view ending = {});

// The program's own context, with its real access table and start page.
context::ShellContext program_context();

// Builds the backend application and runs it, which ends the child. A build
// error is recorded as "build failed: ..." and ends the child with code 3.
void run_app(platform::SetupHook setup, platform::CommandHandler handler = {},
             context::ShellContext context = program_context());

platform::WindowSettings window_settings(std::string label, std::string start_address);

WebKitWebView* web_view(std::string_view label);
// Runs an async function body in the window's main world and hands over the
// JSON of its result, or "error: <message>".
void eval(std::string_view label, std::string body, std::function<void(std::string)> done);
// eval, then records the result as "reply <json>" and ends the event loop.
void reply_and_quit(std::string_view label, std::string body);

// A local http server on 127.0.0.1 (and ::1) with fixed answers by path;
// "{PORT}" in a body or location stands for the server's port.
struct Reply {
  Reply(int status, std::string content_type, std::string body, std::string location = {})
      : status(status),
        content_type(std::move(content_type)),
        body(std::move(body)),
        location(std::move(location)) {}
  int status;
  std::string content_type;
  std::string body;
  std::string location;  // for redirects
};
// Returns the port. The server lives until the child ends.
unsigned start_server(std::map<std::string, Reply> replies);
// How many requests for the path the server has had, answered or not.
std::size_t served(std::string_view path);

}  // namespace desktop
