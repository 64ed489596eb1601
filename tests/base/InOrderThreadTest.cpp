// The in-order thread: tasks run one after another in the order handed, a window smaller
// than the tasks; a task's failure reaches the hander and drops the tasks after it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/InOrderThread.h"

namespace norvella::testing {
namespace {

TEST(InOrderThread, RunsEveryTaskInTheOrderHanded) {
  std::vector<int> ran;
  InOrderThread thread(3);
  for (int k = 0; k < 1000; ++k) thread.Hand([&ran, k] { ran.push_back(k); });
  thread.Finish();
  ASSERT_EQ(ran.size(), 1000u);
  for (int k = 0; k < 1000; ++k) ASSERT_EQ(ran[k], k);
}

TEST(InOrderThread, AFailureReachesTheHanderAndDropsTheTasksAfterIt) {
  std::vector<int> ran;
  std::string caught;
  InOrderThread thread(1000);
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

}  // namespace
}  // namespace norvella::testing
