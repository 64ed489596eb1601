// A few threads that run the tasks handed to them, each task once, while the thread that
// hands them on goes on with its own work; with one thread they run in the order they
// came, with more in any order. At most a bounded number of tasks wait, so slow tasks
// hold the hander back instead of filling the memory. The first task's exception is kept
// and thrown to the hander at its next call, once no other task runs; the tasks still
// waiting then are dropped.
// Where no thread can be had (a memory limit), each task runs as it is handed.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace norvella {

class TaskThreads {
 public:
  TaskThreads(size_t threads, size_t mostWaiting);
  // Drops the tasks still waiting and waits for the ones running.
  ~TaskThreads();
  TaskThreads(const TaskThreads&) = delete;
  TaskThreads& operator=(const TaskThreads&) = delete;

  // Throws what an earlier task threw.
  void Hand(std::function<void()> task);
  // Returns once every task handed has run, or was dropped and no task runs any more;
  // throws what a task threw.
  void Finish();

 private:
  void Run();
  void ThrowKept();

  size_t mostWaiting_;
  std::mutex mutex_;
  std::condition_variable forTask_;  // the threads sleep on it
  std::condition_variable forHander_;
  std::deque<std::function<void()>> waiting_;
  size_t running_ = 0;         // tasks taken from waiting_ that have not ended yet
  size_t threadsWaiting_ = 0;  // for a task
  bool handerWaits_ = false;   // for room, or in Finish
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::vector<std::thread> threads_;
};

}  // namespace norvella
