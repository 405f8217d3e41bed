// The running copy is this test process (its single-instance service on the
// default main context); second copies are real processes of the probe.
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <spawn.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "display_startup_id.h"
#include "hand_over.h"
#include "platform/backend.h"
#include "service_test_app.h"
#include "test_process.h"

namespace {

using brisca::test::display_startup_id;
using brisca::test::fresh_folder;
using brisca::test::iterate_until;
using brisca::test::probe_path;
using brisca::test::run_process;
using brisca::test::ServiceTestApp;

// Names the instance folder under the runtime directory; the probes are given it too, so both
// sides meet in runtime_/com.example.single.
constexpr const char* IDENTIFIER = "com.example.single";

// What one second-launch callback saw. main_loop_depth is g_main_depth() at delivery, which tells
// a nested loop from the outer one.
struct Received {
  std::vector<std::string> args;
  std::string cwd;
  int main_loop_depth = 0;
  std::string display_startup_id;  // what a focus request would carry
};

// The field initialisers give each test fresh folders. SetUp points this process's XDG_RUNTIME_DIR
// at runtime_, the same value each probe gets, so both share one instance folder.
class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1); }
  void TearDown() override {
    // The app and the services in its state go first, before the folders they use are deleted.
    app_.reset();
    std::filesystem::remove_all(runtime_);
    std::filesystem::remove_all(work_);
  }

  // This process becomes the running copy, with a deep-link service whose
  // announcements are recorded in `events_` next to the second launches.
  void become_running_copy() {
    // The single-instance service starts before the deep-link service. Both callbacks append to
    // events_, which lets tests check that a link is announced before its second launch.
    app_ = std::make_unique<ServiceTestApp>(brisca::test::service_context(IDENTIFIER));
    auto started =
        platform::single_instance_plugin([this](platform::App&, std::vector<std::string> args,
                                                std::string cwd) {
          events_.push_back("second launch");
          received_.push_back(
              {std::move(args), std::move(cwd), g_main_depth(), display_startup_id()});
        })->start(*app_);
    ASSERT_TRUE(started) << started.error();
    ASSERT_TRUE(platform::deep_link_plugin()->start(*app_));
    app_->state<platform::DeepLinkService>().on_open_url(
        [this](std::string_view payload) { events_.push_back("link " + std::string(payload)); });
  }

  // Runs the probe in instance mode to its end, in work_. The probe's path becomes argv[0], which
  // is why received arguments start with probe_path().
  brisca::test::ProcessOutcome second_copy(std::vector<std::string> args) {
    args.insert(args.begin(), probe_path());
    return run_process({.argv = args,
                        .env = {{"BRISCA_PROBE", "instance"},
                                {"BRISCA_PROBE_IDENTIFIER", IDENTIFIER},
                                {"XDG_RUNTIME_DIR", runtime_.string()}},
                        .cwd = work_});
  }

  std::filesystem::path instance_folder() const { return runtime_ / IDENTIFIER; }
  std::filesystem::path socket_path() const { return instance_folder() / "instance.sock"; }

  // A raw client of the running copy's socket.
  int connect_raw() const {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket_path().c_str());
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
  }

  // True once the running copy has closed the connection (a reset when it
  // left bytes unread).
  static bool closed_by_peer(int fd) {
    char byte;
    // The read does not block. 0 means an orderly close, EAGAIN or EWOULDBLOCK an open connection
    // with nothing to read, and any other error a reset. A byte that arrives, such as an
    // acknowledgement, counts as not closed.
    ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }

 public:  // also for the main-loop callbacks below
  std::filesystem::path runtime_ = fresh_folder("runtime");
  // The folder name holds blanks, so the handed-over directory must survive them intact.
  std::filesystem::path work_ = fresh_folder("second launch dir");
  std::unique_ptr<ServiceTestApp> app_;
  std::vector<Received> received_;
  std::vector<std::string> events_;
};

// With nothing holding the election, the probe wins it, prints first and leaves with 3, the
// probe's code for a first copy.
TEST_F(SingleInstance, FirstCopyWithoutARunningOneCarriesOn) {
  auto first = second_copy({});
  EXPECT_TRUE(first.exited);
  EXPECT_EQ(first.exit_code, 3);
  EXPECT_EQ(first.out, "first\n");
}

TEST_F(SingleInstance, ReplacesTheSocketOfACrashedCopy) {
  // A crashed copy leaves its socket file behind, bound to nobody.
  std::filesystem::create_directories(instance_folder());
  // 0700, the mode the next test shows the service gives its own folder.
  std::filesystem::permissions(instance_folder(), std::filesystem::perms::owner_all);
  int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socket_path().c_str());
  // bind alone creates the file. The descriptor is closed without listen, so connections to it are
  // refused until the running copy replaces it.
  ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(stale);

  become_running_copy();
  EXPECT_EQ(second_copy({"after a crash"}).exit_code, 0);
  ASSERT_TRUE(iterate_until([&] { return received_.size() == 1; }));
  EXPECT_EQ(received_[0].args.back(), "after a crash");
}

TEST_F(SingleInstance, KeepsItsFilesPrivateAndSafeFromRuntimeDirCleanUp) {
  become_running_copy();
  const struct {
    std::filesystem::path path;
    unsigned mode;  // the sticky bit keeps $XDG_RUNTIME_DIR's periodic clean-up away
  } expected[] = {{instance_folder(), 0700},
                  {instance_folder() / "instance.lock", 01600},
                  {socket_path(), 01600}};
  // 07777 masks off the file-type bits. 01600 is owner read and write plus the sticky bit; the
  // folder has owner access only.
  for (const auto& e : expected) {
    struct stat info {};
    ASSERT_EQ(::stat(e.path.c_str(), &info), 0) << e.path;
    EXPECT_EQ(info.st_mode & 07777, e.mode) << e.path;
  }
}

TEST_F(SingleInstance, SecondCopyHandsOverArgumentsAndDirectoryAndExitsZero) {
  become_running_copy();
  auto second = second_copy({"brisca://freight-scout/directory"});
  EXPECT_TRUE(second.exited);
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_EQ(second.out, "");  // it never got as far as being a first copy

  ASSERT_TRUE(iterate_until([&] { return received_.size() == 1; }));
  // args[0] is the second copy's own program path, followed by its arguments unchanged.
  EXPECT_EQ(received_[0].args,
            (std::vector<std::string>{probe_path(), "brisca://freight-scout/directory"}));
  // The directory is the second copy's working directory, work_.
  EXPECT_EQ(received_[0].cwd, work_.string());
  // The deep-link service heard the link before the second-launch callback ran.
  EXPECT_EQ(events_, (std::vector<std::string>{R"(link ["brisca://freight-scout/directory"])",
                                               "second launch"}));

  auto plain = second_copy({"two", "args"});
  EXPECT_EQ(plain.exit_code, 0);
  ASSERT_TRUE(iterate_until([&] { return received_.size() == 2; }));
  EXPECT_EQ(received_[1].args, (std::vector<std::string>{probe_path(), "two", "args"}));
  EXPECT_EQ(events_.back(), "second launch");
  EXPECT_EQ(events_.size(), 3u);  // no link announced for these arguments
}

// A 70,000-character argument exceeds the payload cap and 10,000 arguments exceed the count bound.
// In both cases the second copy warns on stderr, still exits 0 and hands over only its program
// path and directory, so the running copy is still asked to come forward.
TEST_F(SingleInstance, ArgumentsTooBigToHandOverStayBehindWithAWordAndTheWindowStillComes) {
  become_running_copy();
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {"one 70 KB link",
       {"brisca://open?path=/" + std::string(70000, 'x')},
       "the arguments are too long to hand over"},
      {"10,000 links", std::vector<std::string>(10000, "brisca://load/A"),
       "too many arguments to hand over"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared per case so that each case sees only its own delivery.
    received_.clear();
    events_.clear();
    auto second = second_copy(c.args);
    EXPECT_TRUE(second.exited);
    EXPECT_EQ(second.exit_code, 0);
    EXPECT_EQ(second.errors, c.error + "; the running copy is brought to the front without them\n");
    ASSERT_TRUE(iterate_until([&] { return received_.size() == 1; }));
    EXPECT_EQ(received_[0].args, std::vector<std::string>{probe_path()});
    EXPECT_EQ(received_[0].cwd, work_.string());
    EXPECT_EQ(events_, std::vector<std::string>{"second launch"});
  }
}

TEST_F(SingleInstance, ServesHandOversInsideANestedMainLoop) {
  become_running_copy();
  // Stands in for a web view's creation that spins the main loop itself.
  brisca::test::ProcessOutcome second;
  // An idle callback runs a nested GMainLoop while a probe launches. The hand-over must be served
  // from inside that loop, where g_main_depth is at least 2: one for the idle dispatch and one for
  // the nested one.
  g_idle_add_once(
      [](gpointer self) {
        auto& test = *static_cast<SingleInstance*>(self);
        GMainLoop* nested = g_main_loop_new(nullptr, FALSE);
        GPid pid = 0;
        std::string probe = probe_path();
        std::string runtime = "XDG_RUNTIME_DIR=" + test.runtime_.string();
        std::string identifier = std::string("BRISCA_PROBE_IDENTIFIER=") + IDENTIFIER;
        const char* argv[] = {probe.c_str(), "nested", nullptr};
        const char* envp[] = {"BRISCA_PROBE=instance", runtime.c_str(), identifier.c_str(),
                              nullptr};
        // G_SPAWN_DO_NOT_REAP_CHILD leaves the child to the child watch below. The argument nested
        // is what the delivery must carry.
        g_spawn_async(nullptr, const_cast<char**>(argv), const_cast<char**>(envp),
                      G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, nullptr);
        // Each source keeps its own reference: the loop may be gone before either fires.
        g_child_watch_add_full(
            G_PRIORITY_DEFAULT, pid,
            [](GPid, gint, gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); },
            g_main_loop_ref(nested), reinterpret_cast<GDestroyNotify>(g_main_loop_unref));
        // Quits the nested loop after 5 s if the probe never ends, so the test cannot hang there.
        g_timeout_add_full(
            G_PRIORITY_DEFAULT, 5000,
            [](gpointer loop) {
              g_main_loop_quit(static_cast<GMainLoop*>(loop));
              return G_SOURCE_REMOVE;
            },
            g_main_loop_ref(nested), reinterpret_cast<GDestroyNotify>(g_main_loop_unref));
        g_main_loop_run(nested);
        // Drops this callback's own reference; each source keeps its reference until it is
        // removed.
        g_main_loop_unref(nested);
        test.events_.push_back("nested loop ended");
      },
      this);
  // Up to 10 s, longer than the nested loop's 5 s limit.
  ASSERT_TRUE(
      iterate_until([&] { return !events_.empty() && events_.back() == "nested loop ended"; },
                    std::chrono::seconds(10)));
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0].args.back(), "nested");
  // A depth of 1 would mean the hand-over waited for the outer loop.
  EXPECT_GE(received_[0].main_loop_depth, 2);
}

TEST_F(SingleInstance, DropsMalformedHandOversAndKeepsServing) {
  become_running_copy();
  // The same framing as encode_hand_over: a four-byte little-endian length, then the payload.
  auto frame = [](std::string payload) {
    std::string prefix(4, '\0');
    for (int i = 0; i < 4; ++i) prefix[i] = static_cast<char>((payload.size() >> (8 * i)) & 0xff);
    return prefix + payload;
  };
  // The oversized prefix and the one just over the cap are refused from the length alone. Garbage
  // fails decoding. The extra bytes make the frame malformed although its payload is valid.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"oversized length", std::string("\xff\xff\xff\xff", 4) + "abc"},
      {"length just over the cap",
       frame(std::string(platform::gtk::MAX_HAND_OVER_PAYLOAD + 1, 'x'))},
      {"garbage payload", frame("\x01\x02\x03")},
      {"more bytes than announced",
       frame(std::string("\x03\0\0\0\x01\0\0\0/\0\0\0\0\x01\0\0\0p", 18)) + "extra"},
  };
  for (const auto& c : cases) {
    int fd = connect_raw();
    ASSERT_EQ(::send(fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(c.bytes.size()));
    // EXPECT, not ASSERT, so that every case runs and its descriptor gets closed.
    EXPECT_TRUE(iterate_until([&] { return closed_by_peer(fd); })) << c.what;
    ::close(fd);
  }
  // A client that stops half-way holds nothing up, and is let go later.
  int slow = connect_raw();
  // Two of the four prefix bytes, then silence: the frame stays incomplete, and the second copy
  // below must be served regardless.
  ASSERT_EQ(::send(slow, "\x10\0", 2, MSG_NOSIGNAL), 2);
  auto second = second_copy({"after the bad ones"});
  EXPECT_EQ(second.exit_code, 0);
  ASSERT_TRUE(iterate_until([&] { return received_.size() == 1; }));
  EXPECT_EQ(received_[0].args.back(), "after the bad ones");
  EXPECT_TRUE(iterate_until([&] { return closed_by_peer(slow); }));
  ::close(slow);
}

// Second copies started at once, each with its own argument, by a thread of
// their own, so this process (the running copy) keeps serving its main loop
// meanwhile; counts those that ended with code 0.
class Storm {
 public:
  // The environment and argument lists are built here and moved into the thread, so the pointers
  // in envp and args stay valid for as long as it runs. A failed posix_spawn is skipped, which
  // leaves exited_zero short of count.
  Storm(const SingleInstance& test, int count, const std::string& tag,
        std::vector<std::string> extra_env = {}) {
    std::vector<std::string> env{"BRISCA_PROBE=instance",
                                 "XDG_RUNTIME_DIR=" + test.runtime_.string(),
                                 std::string("BRISCA_PROBE_IDENTIFIER=") + IDENTIFIER};
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    std::vector<std::vector<std::string>> argvs;
    // Each copy gets tag plus its index, for example storm-0 to storm-199, so deliveries can be
    // told apart.
    for (int i = 0; i < count; ++i) argvs.push_back({probe_path(), tag + std::to_string(i)});
    thread_ = std::thread([this, env = std::move(env), argvs = std::move(argvs)] {
      std::vector<char*> envp;
      for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
      envp.push_back(nullptr);
      std::vector<pid_t> pids;
      for (const auto& argv : argvs) {
        char* args[] = {const_cast<char*>(argv[0].c_str()), const_cast<char*>(argv[1].c_str()),
                        nullptr};
        pid_t pid = 0;
        if (::posix_spawn(&pid, args[0], nullptr, nullptr, args, envp.data()) == 0)
          pids.push_back(pid);
      }
      for (pid_t pid : pids) {
        int status = 0;
        // Only a normal exit with code 0 counts; a signal or any other code does not.
        if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0)
          ++exited_zero;
      }
      // Set once every child has been reaped. Both members are atomic because the main thread
      // polls them while it keeps iterating.
      ended = true;
    });
  }
  // Blocks until every spawned copy has ended.
  ~Storm() { thread_.join(); }

  std::atomic<int> exited_zero{0};
  std::atomic<bool> ended{false};

 private:
  std::thread thread_;
};

TEST_F(SingleInstance, EverySecondCopyOfAStormIsHandedOverOnce) {
  become_running_copy();
  constexpr int COPIES = 200;
  Storm storm(*this, COPIES, "storm-");
  // A hand-over is acknowledged before the main loop delivers it.
  ASSERT_TRUE(iterate_until([&] { return storm.ended && received_.size() >= COPIES; },
                            std::chrono::seconds(60)));
  EXPECT_EQ(storm.exited_zero, COPIES);
  std::set<std::string> handed_over;
  // The set removes duplicates: COPIES distinct arguments in exactly COPIES deliveries means each
  // copy arrived once and none twice.
  for (const auto& r : received_) handed_over.insert(r.args.back());
  EXPECT_EQ(received_.size(), static_cast<std::size_t>(COPIES)) << "each once";
  EXPECT_EQ(handed_over.size(), static_cast<std::size_t>(COPIES));
}

TEST_F(SingleInstance, SecondCopyTriesAgainUntilTheRunningCopyListens) {
  // The running copy holds its lock but does not listen yet.
  std::filesystem::create_directories(instance_folder());
  std::filesystem::permissions(instance_folder(), std::filesystem::perms::owner_all);
  int lock =
      ::open((instance_folder() / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // The test holds the lock itself. The probe therefore loses the election, finds nobody listening
  // and must keep trying.
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
  Storm storm(*this, 1, "early-");
  // An always-false condition just turns the main loop for 400 ms while the probe retries.
  iterate_until([] { return false; }, std::chrono::milliseconds(400));
  ::close(lock);
  // The lock was just released by closing it. This process now becomes the running copy that the
  // waiting probe reaches.
  become_running_copy();
  ASSERT_TRUE(iterate_until([&] { return storm.ended && !received_.empty(); }));
  EXPECT_EQ(storm.exited_zero, 1);
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0].args.back(), "early-0");
}

TEST_F(SingleInstance, FocusRequestsOfAHandOverCarryTheSecondCopysStartupId) {
  // Opens the display that display_startup_id reads.
  ASSERT_TRUE(gtk_init_check());
  become_running_copy();
  // XDG_ACTIVATION_TOKEN wins over DESKTOP_STARTUP_ID. An id with a blank, or longer than
  // MAX_ACTIVATION_TOKEN, reaches the display as nothing.
  const struct {
    std::vector<std::string> env;
    std::string startup_id;
  } cases[] = {
      {{"DESKTOP_STARTUP_ID=launcher-42-host-brisca_TIME1234"}, "launcher-42-host-brisca_TIME1234"},
      {{"XDG_ACTIVATION_TOKEN=wayland-token", "DESKTOP_STARTUP_ID=x11-id_TIME1"}, "wayland-token"},
      {{"DESKTOP_STARTUP_ID=has a blank"}, ""},
      {{"DESKTOP_STARTUP_ID=" + std::string(platform::gtk::MAX_ACTIVATION_TOKEN + 1, 'x')}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env.back());
    // Cleared per case, so an id left by the previous case cannot pass for this one.
    brisca::test::clear_display_startup_id();
    received_.clear();
    Storm storm(*this, 1, "token-", c.env);
    ASSERT_TRUE(iterate_until([&] { return storm.ended && received_.size() == 1; }));
    EXPECT_EQ(storm.exited_zero, 1);
    EXPECT_EQ(received_[0].args.back(), "token-0") << "a bad token costs nothing else";
    EXPECT_EQ(received_[0].display_startup_id, c.startup_id);
  }
}

// Raw clients that send their whole hand-over before the running copy gets
// to them, more than it reads at one time, behind slow ones that never finish.
TEST_F(SingleInstance, SlowClientsDoNotLockOutWholeHandOvers) {
  become_running_copy();
  std::vector<int> slow;
  // 80 clients each send a partial length prefix and stop. The 200 ms spin lets the running copy
  // accept them all before any whole frame arrives.
  for (int i = 0; i < 80; ++i) {
    slow.push_back(connect_raw());
    ASSERT_EQ(::send(slow.back(), "\x40\0", 2, MSG_NOSIGNAL), 2);
  }
  iterate_until([] { return false; }, std::chrono::milliseconds(200));

  std::vector<int> whole;
  // Each of these clients writes its full frame at once, and all 100 must be delivered despite the
  // stalled clients ahead of them.
  for (int i = 0; i < 100; ++i) {
    auto frame = platform::gtk::encode_hand_over({{"prog", "whole-" + std::to_string(i)}, "/"});
    ASSERT_TRUE(frame);
    whole.push_back(connect_raw());
    ASSERT_EQ(::send(whole.back(), frame->data(), frame->size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(frame->size()));
  }
  ASSERT_TRUE(iterate_until([&] { return received_.size() == whole.size(); }));
  for (int fd : whole) {
    char ack = 0;
    // The acknowledgement is sent before delivery, so it is already waiting here and a read that
    // does not block finds it.
    EXPECT_EQ(::recv(fd, &ack, 1, MSG_DONTWAIT), 1);
    EXPECT_EQ(ack, platform::gtk::HAND_OVER_ACK);
    ::close(fd);
  }
  for (int fd : slow) ::close(fd);
}

// A copy of the probe in the background, its output kept in files, so the
// test can stop, resume or kill it while others wait on it.
class Copy {
 public:
  // Files are named copy<N>.out and copy<N>.err. count_ is shared by every Copy in the process, so
  // names do not repeat within a run. errors_ reuses the number out_ just took, which relies on
  // out_ being declared first.
  Copy(const SingleInstance& test, const std::string& mode, const std::string& arg,
       std::vector<std::string> extra_env = {})
      : out_(test.work_ / ("copy" + std::to_string(++count_) + ".out")),
        errors_(test.work_ / ("copy" + std::to_string(count_) + ".err")) {
    std::vector<std::string> env{"BRISCA_PROBE=" + mode,
                                 "XDG_RUNTIME_DIR=" + test.runtime_.string(),
                                 std::string("BRISCA_PROBE_IDENTIFIER=") + IDENTIFIER};
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    std::vector<char*> envp;
    // envp and argv point into locals, which only need to live until posix_spawn returns.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string probe = probe_path();
    std::string argument = arg;
    char* argv[] = {probe.data(), argument.data(), nullptr};
    // Redirects the child's stdout and stderr into those files, truncated, so the test can read
    // them while the copy runs.
    posix_spawn_file_actions_t files;
    ::posix_spawn_file_actions_init(&files);
    ::posix_spawn_file_actions_addopen(&files, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::posix_spawn_file_actions_addopen(&files, 2, errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0600);
    // pid_ stays -1 when spawning failed.
    if (::posix_spawn(&pid_, argv[0], &files, nullptr, argv, envp.data()) != 0) pid_ = -1;
    ::posix_spawn_file_actions_destroy(&files);
  }
  ~Copy() {
    // A copy still running is killed and reaped, so a test that fails early leaves no stopped
    // probe behind.
    if (pid_ > 0 && !ended()) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Copy(const Copy&) = delete;
  Copy& operator=(const Copy&) = delete;

  void signal(int number) const { ::kill(pid_, number); }
  // Stopped by a signal: "T" in its /proc stat line.
  bool stopped() const {
    // The state letter follows the last ") " because the command name inside the parentheses may
    // itself contain one.
    auto stat = brisca::test::read_file("/proc/" + std::to_string(pid_) + "/stat");
    auto state = stat.rfind(") ");
    return state != std::string::npos && stat.compare(state + 2, 1, "T") == 0;
  }
  bool ended() {
    int status = 0;
    // Reaps at most once and caches the result, since a second waitpid on a reaped child fails. A
    // death by signal is stored as 128 plus the signal, for example 137 for SIGKILL.
    if (!exit_code_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return exit_code_.has_value();
  }
  // -1 until the copy has been seen to end.
  int exit_code() const { return exit_code_.value_or(-1); }
  std::string out() const { return brisca::test::read_file(out_); }
  std::string errors() const { return brisca::test::read_file(errors_); }

 private:
  static inline int count_ = 0;
  std::filesystem::path out_, errors_;
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
};

// The fault under test: a running copy that does not turn for longer than a
// second copy used to wait for it (2 s to find it listening, 3 s for its answer).
constexpr auto STALL = std::chrono::milliseconds(4000);

// In each case a running copy stops itself with SIGSTOP at the named point, and a second copy must
// still be waiting after STALL. If the running copy then dies, the second wins the election and
// starts as a first copy. If it resumes, the link is delivered exactly once, before a later
// launch.
TEST_F(SingleInstance, NoLaunchIsLostWhileTheRunningCopyStalls) {
  enum class Then { Resumes, Dies };
  const struct {
    const char* what;
    const char* stall;
    Then then;
  } cases[] = {
      {"stalls before it listens", "before-listening", Then::Resumes},
      {"stalls listening, before its loop turns", "before-loop", Then::Resumes},
      {"dies before it listens", "before-listening", Then::Dies},
      {"dies listening, before its loop turns", "before-loop", Then::Dies},
  };
  const std::string link = "brisca://freight-scout/dashboard";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Copy running(*this, "running", "first", {std::string("BRISCA_PROBE_STALL=") + c.stall});
    // Waits until it has really stopped, so the stall is in place before the second copy starts.
    ASSERT_TRUE(iterate_until([&] { return running.stopped(); }));
    Copy second(*this, "instance", link);
    // The stall itself, not a wait for a state: the second copy must still
    // be trying when a running copy has been stuck this long.
    std::this_thread::sleep_for(STALL);
    ASSERT_FALSE(second.ended()) << "gave up while a live copy held the election: "
                                 << second.errors();
    if (c.then == Then::Dies) {
      // SIGKILL ends a stopped process too, and its death frees the lock it held.
      running.signal(SIGKILL);
      // It holds the election in its place, with its own arguments.
      ASSERT_TRUE(iterate_until([&] { return second.ended(); }));
      EXPECT_EQ(second.exit_code(), 3);
      EXPECT_EQ(second.out(), "first\n");
      // Leaving the iteration destroys both copies, which reaps the killed one before the next
      // case starts.
      continue;
    }
    running.signal(SIGCONT);
    ASSERT_TRUE(iterate_until([&] { return second.ended(); }));
    EXPECT_EQ(second.exit_code(), 0) << second.errors();
    // A launch after it is received after it, and after any second delivery of it.
    Copy after(*this, "instance", "after");
    ASSERT_TRUE(iterate_until([&] { return after.ended(); }));
    EXPECT_EQ(after.exit_code(), 0);
    // Waits for the later launch, so a duplicate of the link, if there were one, would already be
    // in the output.
    ASSERT_TRUE(iterate_until([&] { return running.out().ends_with("received after\n"); }));
    EXPECT_EQ(running.out(), "running\nreceived " + link + "\nreceived after\n") << "each once";
  }
}

TEST_F(SingleInstance, TakesHandOversBeforeItsLoopTurnsAndDeliversThemOnceItDoes) {
  // After printing running, the probe's main thread waits in sigwait, so nothing can be delivered
  // before SIGUSR1.
  Copy running(*this, "running", "first", {"BRISCA_PROBE_STALL=loop-blocked"});
  ASSERT_TRUE(iterate_until([&] { return running.out() == "running\n"; }));
  // Patient for less time than the loop stays blocked.
  for (const char* link : {"brisca://freight-scout/dashboard", "brisca://load/A"}) {
    // Exit code 0 within 1000 ms shows the launch was taken while the loop was still blocked.
    Copy second(*this, "instance", link, {"BRISCA_PROBE_GIVE_UP_MS=1000"});
    ASSERT_TRUE(iterate_until([&] { return second.ended(); }));
    EXPECT_EQ(second.exit_code(), 0) << second.errors();
  }
  EXPECT_EQ(running.out(), "running\n") << "delivered before the loop turned";
  // SIGUSR1 is blocked in every probe thread, so it ends the sigwait instead of killing the probe.
  running.signal(SIGUSR1);
  ASSERT_TRUE(iterate_until([&] { return running.out().ends_with("brisca://load/A\n"); }));
  EXPECT_EQ(running.out(),
            "running\nreceived brisca://freight-scout/dashboard\nreceived brisca://load/A\n");
}

// Against a stopped running copy, a second copy that gives up after 1000 ms exits 1 with its
// reason on stderr. Once the running copy resumes, only the later launch is delivered, so the
// withdrawn one is discarded rather than delivered late.
TEST_F(SingleInstance, ASecondCopyThatGivesUpSaysSoAndItsLaunchIsNeverServed) {
  for (const char* stall : {"before-listening", "before-loop"}) {
    SCOPED_TRACE(stall);
    Copy running(*this, "running", "first", {std::string("BRISCA_PROBE_STALL=") + stall});
    ASSERT_TRUE(iterate_until([&] { return running.stopped(); }));
    Copy second(*this, "instance", "withdrawn", {"BRISCA_PROBE_GIVE_UP_MS=1000"});
    ASSERT_TRUE(iterate_until([&] { return second.ended(); }));
    EXPECT_EQ(second.exit_code(), 1);
    EXPECT_EQ(second.errors(),
              "could not hand this launch over to the running copy: it did not take it in time\n");
    EXPECT_EQ(second.out(), "");

    running.signal(SIGCONT);
    Copy after(*this, "instance", "after");
    ASSERT_TRUE(iterate_until([&] { return after.ended(); }));
    EXPECT_EQ(after.exit_code(), 0);
    ASSERT_TRUE(iterate_until([&] { return running.out().ends_with("received after\n"); }));
    EXPECT_EQ(running.out(), "running\nreceived after\n");
  }
}

TEST_F(SingleInstance, RefusesAnotherUser) {
  // Switching to another user needs root.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  become_running_copy();
  // Open the folders and socket to everyone, so only the credentials check stands in the way.
  ::chmod(runtime_.c_str(), 0755);
  ::chmod(instance_folder().c_str(), 0755);
  ::chmod(socket_path().c_str(), 0777);
  auto frame = platform::gtk::encode_hand_over({{"/usr/bin/intruder"}, "/"});
  ASSERT_TRUE(frame);
  const std::string socket = socket_path().string();  // no allocation after fork()
  pid_t child = ::fork();
  if (child == 0) {
    // The group goes first, since after setuid the process can no longer change it. Codes 10, 11
    // and 12 mark a failed switch, a refused connect and an acknowledgement received.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(11);
    ::send(fd, frame->data(), frame->size(), MSG_NOSIGNAL);
    char ack = 0;
    ::_exit(::recv(fd, &ack, 1, 0) == 1 ? 12 : 0);  // 0: turned away without an answer
  }
  int status = -1;
  // Polls waitpid while iterating, so the running copy in this process can deal with the child
  // meanwhile.
  ASSERT_TRUE(iterate_until([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Gives any delivery 200 ms to arrive before checking that none did.
  iterate_until([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_TRUE(received_.empty());
}

}  // namespace
