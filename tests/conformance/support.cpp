/*
 * Implements the shared helpers that world.h declares for every backend's driver. It serves three
 * small brotli-compressed pages in place of the start page, builds marker init scripts and parses
 * them back, and puts page addresses and accelerators into the suite's text forms. It also
 * provides the second-launch and command recorders, which turn app callbacks into recorded lines
 * and answer commands in the ways the cases ask for. The pages are compressed on the first call to
 * pages() and kept for the life of the program.
 */
#include <brotli/encode.h>

#include <array>
#include <cstdint>
#include <vector>

#include "context/embedded_files.h"
#include "platform/fatal.h"
#include "platform/local_assets.h"
#include "world.h"

namespace conformance {

namespace {

std::vector<std::uint8_t> compressed(std::string_view text) {
  // The buffer is sized to brotli's worst case, then shrunk to what the encoder wrote. A failed
  // compression is fatal, since no case can load its pages without them.
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()));
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                             text.size(), reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                             out.data())) {
    platform::fatal("could not compress a test page");
  }
  out.resize(size);
  return out;
}

const context::EmbeddedFiles& pages() {
  static const auto page = compressed("<!doctype html><title>page</title><p>page</p>");
  static const auto other = compressed("<!doctype html><title>other</title><p>other</p>");
  static const auto framed =
      compressed("<!doctype html><title>framed</title><iframe src=\"page.html?n=frame\"></iframe>");
  // The file entries refer to the static byte vectors above, which is why those are function-local
  // statics: the table must outlive every call.
  static const std::array files{context::EmbeddedFile{"/page.html", page},
                                context::EmbeddedFile{"/other.html", other},
                                context::EmbeddedFile{"/framed.html", framed}};
  // The table has no global or per-page script hash sources.
  static const context::EmbeddedFiles table(files, {}, {});
  return table;
}

// A marker script is these two affixes around a name; marker_name reverses this by stripping them.
constexpr std::string_view MARKER_START = "window.__markers = (window.__markers || []).concat([\"";
constexpr std::string_view MARKER_END = "\"]);";

}  // namespace

context::ShellContext conformance_context() {
  auto context = context::application_context(context::embedded_start_page());
  context.embedded_files = &pages();
  return context;
}

std::string marker_script(std::string_view name) {
  return std::string(MARKER_START) + std::string(name) + std::string(MARKER_END);
}

std::string marker_name(std::string_view script) {
  // Example: marker_name(marker_script("a")) gives "a"; any script that lacks either affix gives
  // an empty string.
  if (!script.starts_with(MARKER_START) || !script.ends_with(MARKER_END)) return {};
  return std::string(
      script.substr(MARKER_START.size(), script.size() - MARKER_START.size() - MARKER_END.size()));
}

std::string page_address(const url::Url& url) {
  // Example: a local asset URL with path "/page.html" and query "?n=frame" becomes
  // "asset:/page.html?n=frame" whatever its origin; every other URL keeps its full href.
  if (!platform::is_local_asset_url(url)) return url.href();
  return "asset:" + std::string(url.path()) + url.search();
}

std::string accelerator_text(const platform::Accelerator& accelerator) {
  std::string text;
  // Modifiers come in a fixed order: Control, Shift, Alt, then Super. Control and Shift with key K
  // give "Control+Shift+K".
  if (accelerator.control) text += "Control+";
  if (accelerator.shift) text += "Shift+";
  if (accelerator.alt) text += "Alt+";
  if (accelerator.super) text += "Super+";
  return text + accelerator.key;
}

platform::SecondInstanceCallback second_launch_recorder(World& world) {
  return [&world](platform::App&, std::vector<std::string> args, std::string cwd) {
    std::string line = "second launch";
    // Starts at 1 to skip the program path. Example: args {path, "--x"} in "/tmp" records "second
    // launch --x in /tmp".
    for (std::size_t i = 1; i < args.size(); ++i) line += " " + args[i];
    world.record(line + " in " + cwd);
    ++world.second_launches;
  };
}

platform::CommandHandler command_recorder(World& world) {
  return [&world](platform::Invoke& invoke) {
    // A body that is not JSON is recorded as "bytes".
    const auto* args = std::get_if<nlohmann::json>(&invoke.body);
    world.record("command " + invoke.command + " from " + invoke.webview.label() + " " +
                 (args ? args->dump() : "bytes"));
    if (invoke.command == "native_info") {
      // "answer" is read only from object arguments; otherwise it is empty and the call takes the
      // default reply.
      const std::string answer = args && args->is_object() ? args->value("answer", "") : "";
      // "reply" is checked before "answer", so it wins when both are given.
      if (args && args->is_object() && args->contains("reply")) {
        invoke.resolver->resolve(args->value("reply", ""));
        return true;
      }
      if (answer == "never") return true;
      if (answer == "later") {
        // The resolver is moved into a task that only drops it, so the call is let go there
        // without an answer.
        invoke.webview.app().spawn([resolver = invoke.resolver]() mutable { resolver.reset(); });
        return true;
      }
      invoke.resolver->resolve(nlohmann::json{{"got", args ? *args : nlohmann::json()}}.dump());
      // This second resolve comes after the first, so a case can see how the platform treats a
      // call answered twice.
      if (answer == "twice") invoke.resolver->resolve(R"({"second":true})");
      return true;
    }
    if (invoke.command == "native_notify") {
      if (args && args->contains("later")) {
        world.held_call = invoke.resolver;
        return true;
      }
      invoke.resolver->reject({{"reason", "declined"}});
      return true;
    }
    // Any other command is left unhandled: the handler returns false.
    return false;
  };
}

std::string invoke_outcome(bool resolved, std::string_view json_text) {
  // Parsing does not throw; invalid JSON gives a discarded value, reported with its raw text.
  // Example: resolved with "{ \"a\" : 1 }" gives "resolved {\"a\":1}".
  auto value = nlohmann::json::parse(json_text, nullptr, false);
  return std::string(resolved ? "resolved " : "rejected ") +
         (value.is_discarded() ? "unreadable " + std::string(json_text) : value.dump());
}

}  // namespace conformance
