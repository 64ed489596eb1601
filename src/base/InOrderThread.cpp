// The waiting tasks and the flags are guarded by one mutex; the thread and the hander
// sleep on one condition, and each wakes the other only when the other sleeps on it.
#include "base/InOrderThread.h"

#include <system_error>
#include <utility>

namespace norvella {

InOrderThread::InOrderThread(size_t mostWaiting) : mostWaiting_(mostWaiting) {
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread to be had: Hand runs each task itself.
  }
}

InOrderThread::~InOrderThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    waiting_.clear();
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void InOrderThread::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!stopping_ && waiting_.empty()) {
      threadWaits_ = true;
      changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      threadWaits_ = false;
    }
    if (waiting_.empty()) return;
    std::function<void()> task = std::move(waiting_.front());
    waiting_.pop_front();
    running_ = true;
    // The hander, held back by a full window, goes on once half of it has run, so that
    // neither side wakes the other for every task.
    const bool wake = handerWaits_ && waiting_.size() <= mostWaiting_ / 2;
    lock.unlock();
    if (wake) changed_.notify_all();
    std::exception_ptr failure;
    try {
      task();
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    running_ = false;
    if (failure) failure_ = failure, waiting_.clear();
    if (handerWaits_ && (failure || waiting_.empty())) changed_.notify_all();
  }
}

void InOrderThread::ThrowKept() {
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void InOrderThread::Hand(std::function<void()> task) {
  if (!thread_.joinable()) {
    task();
    return;
  }
  std::unique_lock lock(mutex_);
  if (waiting_.size() >= mostWaiting_ && !failure_) {
    handerWaits_ = true;
    changed_.wait(lock, [this] { return waiting_.size() <= mostWaiting_ / 2 || failure_; });
    handerWaits_ = false;
  }
  ThrowKept();
  waiting_.push_back(std::move(task));
  const bool wake = threadWaits_;
  lock.unlock();
  if (wake) changed_.notify_all();
}

void InOrderThread::Finish() {
  if (!thread_.joinable()) return;
  std::unique_lock lock(mutex_);
  handerWaits_ = true;
  changed_.wait(lock, [this] { return (waiting_.empty() && !running_) || failure_; });
  handerWaits_ = false;
  ThrowKept();
}

}  // namespace norvella
