// The task threads: with one, tasks run one after another in the order handed; with
// several, each task runs once; a window smaller than the tasks either way. A task's
// failure reaches the hander only once no other task runs, and drops the tasks waiting.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/TaskThreads.h"

namespace norvella::testing {
namespace {

TEST(TaskThreads, OneThreadRunsEveryTaskInTheOrderHanded) {
  std::vector<int> ran;
  TaskThreads thread(1, 3);
  for (int k = 0; k < 1000; ++k) thread.Hand([&ran, k] { ran.push_back(k); });
  thread.Finish();
  ASSERT_EQ(ran.size(), 1000u);
  for (int k = 0; k < 1000; ++k) ASSERT_EQ(ran[k], k);
}

TEST(TaskThreads, SeveralThreadsRunEveryTaskOnce) {
  std::vector<std::atomic<int>> runs(2000);
  TaskThreads threads(4, 3);
  for (size_t k = 0; k < runs.size(); ++k) threads.Hand([&runs, k] { ++runs[k]; });
  threads.Finish();
  for (size_t k = 0; k < runs.size(); ++k) ASSERT_EQ(runs[k], 1) << "task " << k;
}

TEST(TaskThreads, OneThreadsFailureReachesTheHanderAndDropsTheTasksAfterIt) {
  std::vector<int> ran;
  std::string caught;
  TaskThreads thread(1, 1000);
  try {
    for (int k = 0; k < 10; ++k) {
      thread.Hand([&ran, k] {
        if (k == 4) throw std::runtime_error("task 4");
        ran.push_back(k);
      });
    }
    thread.Finish();
  } catch (const std::runtime_error& failure) {
    caught = failure.what();
  }
  EXPECT_EQ(caught, "task 4");
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));
}

// The tasks beside the failing one take a while, so a failure thrown while they still
// run would be seen with one of them running.
TEST(TaskThreads, AFailureAmongSeveralThreadsReachesTheHanderOnceNoTaskRuns) {
  std::atomic<int> running = 0;
  std::atomic<int> ran = 0;
  std::string caught;
  int runningWhenCaught = -1;
  constexpr int kTasks = 1000;
  TaskThreads threads(4, kTasks);
  try {
    for (int k = 0; k < kTasks; ++k) {
      threads.Hand([&, k] {
        ++running;
        if (k == 8) --running, throw std::runtime_error("task 8");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++ran;
        --running;
      });
    }
    threads.Finish();
  } catch (const std::runtime_error& failure) {
    caught = failure.what();
    runningWhenCaught = running;
  }
  EXPECT_EQ(caught, "task 8");
  EXPECT_EQ(runningWhenCaught, 0);
  EXPECT_LT(ran, kTasks - 1);  // the tasks waiting at the failure never ran
}

}  // namespace
}  // namespace norvella::testing
