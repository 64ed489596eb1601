// One thread that runs the tasks handed to it one after another, in the order they came,
// while the thread that hands them on goes on with its own work. At most a bounded number
// of tasks wait, so a slow task holds the hander back instead of filling the memory. A
// task's exception is kept and thrown to the hander at its next call; the tasks after it
// are dropped. Where no thread can be had (a memory limit), each task runs as it is handed.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace norvella {

class InOrderThread {
 public:
  explicit InOrderThread(size_t mostWaiting);
  // Drops the tasks still waiting and waits for the one running.
  ~InOrderThread();
  InOrderThread(const InOrderThread&) = delete;
  InOrderThread& operator=(const InOrderThread&) = delete;

  // Throws what an earlier task threw.
  void Hand(std::function<void()> task);
  // Returns once every task handed has run; throws what one of them threw.
  void Finish();

 private:
  void Run();
  void ThrowKept();

  size_t mostWaiting_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> waiting_;
  bool running_ = false;  // a task taken from waiting_ has not ended yet
  bool stopping_ = false;
  bool threadWaits_ = false;  // for a task
  bool handerWaits_ = false;  // for room, or in Finish
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace norvella
