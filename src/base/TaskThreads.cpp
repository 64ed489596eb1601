// The waiting tasks, the counts and the flags are guarded by one mutex; the threads sleep
// on one condition and the hander on another, and each side wakes the other only when
// the other sleeps.
#include "base/TaskThreads.h"

#include <system_error>
#include <utility>

namespace norvella {

TaskThreads::TaskThreads(size_t threads, size_t mostWaiting) : mostWaiting_(mostWaiting) {
  threads_.reserve(threads);
  try {
    while (threads_.size() < threads) threads_.emplace_back([this] { Run(); });
  } catch (const std::system_error&) {
    // Fewer threads to be had: the ones started run every task; with none, Hand does.
  }
}

TaskThreads::~TaskThreads() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    waiting_.clear();
  }
  forTask_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void TaskThreads::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!stopping_ && waiting_.empty()) {
      ++threadsWaiting_;
      forTask_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      --threadsWaiting_;
    }
    if (waiting_.empty()) return;
    std::function<void()> task = std::move(waiting_.front());
    waiting_.pop_front();
    ++running_;
    // The hander, held back by a full window, goes on once half of it has run, so that
    // neither side wakes the other for every task.
    const bool wake = handerWaits_ && waiting_.size() <= mostWaiting_ / 2;
    lock.unlock();
    if (wake) forHander_.notify_one();
    std::exception_ptr failure;
    try {
      task();
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    --running_;
    if (failure && !failure_) failure_ = failure, waiting_.clear();
    if (handerWaits_ && (failure || (waiting_.empty() && running_ == 0))) forHander_.notify_one();
  }
}

void TaskThreads::ThrowKept() {
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void TaskThreads::Hand(std::function<void()> task) {
  if (threads_.empty()) {
    task();
    return;
  }
  std::unique_lock lock(mutex_);
  if (waiting_.size() >= mostWaiting_ && !failure_) {
    handerWaits_ = true;
    forHander_.wait(lock, [this] { return waiting_.size() <= mostWaiting_ / 2 || failure_; });
    handerWaits_ = false;
  }
  if (failure_) {
    // Thrown once no other task runs, as in Finish.
    handerWaits_ = true;
    forHander_.wait(lock, [this] { return running_ == 0; });
    handerWaits_ = false;
    ThrowKept();
  }
  waiting_.push_back(std::move(task));
  const bool wake = threadsWaiting_ > 0;
  lock.unlock();
  if (wake) forTask_.notify_one();
}

void TaskThreads::Finish() {
  if (threads_.empty()) return;
  std::unique_lock lock(mutex_);
  handerWaits_ = true;
  // A failure clears the waiting tasks; the ones running on other threads end first, so
  // that no task's work goes on once the hander has heard of it.
  forHander_.wait(lock, [this] { return waiting_.empty() && running_ == 0; });
  handerWaits_ = false;
  ThrowKept();
}

}  // namespace norvella
