// The async run-time: a few worker threads that run short tasks in order of
// submission. Started on first use; stopped when the event loop has ended.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::gtk {

class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads) : size_(threads) {}
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool();

  void spawn(std::function<void()> task);
  // Lets the running tasks finish, drops the queued ones and joins the
  // threads; later tasks are dropped too.
  void stop();

 private:
  void work();

  unsigned size_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

}  // namespace platform::gtk
