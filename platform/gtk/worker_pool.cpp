/*
 * Workers take tasks from one queue under a mutex and sleep on a condition variable; the threads
 * start with the first task.
 */
#include "worker_pool.h"

namespace platform::gtk {

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::stop() {
  // Threads are taken out under the lock and joined after it, since each worker needs the mutex to
  // wake and see stopping_.
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    tasks_.clear();
    threads.swap(threads_);
  }
  ready_.notify_all();
  for (auto& thread : threads) thread.join();
}

void WorkerPool::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    if (threads_.empty()) {
      for (unsigned i = 0; i < size_; ++i) threads_.emplace_back([this] { work(); });
    }
    tasks_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void WorkerPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (stopping_) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

}  // namespace platform::gtk
