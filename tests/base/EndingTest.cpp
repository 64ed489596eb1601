#include <gtest/gtest.h>

#include <csignal>

#include "base/Ending.h"

namespace norvella {
namespace {

TEST(Ending, TheFirstSignalIsKeptUntilForgotten) {
  ForgetEndingSignal();
  EXPECT_NO_THROW(EndIfSignalled());
  NoteEndingSignal(SIGHUP);
  NoteEndingSignal(SIGTERM);  // a later signal does not replace the first
  EXPECT_EQ(EndingSignal(), SIGHUP);
  EXPECT_FALSE(EndingUnderWay());  // noted, but the run has not looked yet
  try {
    EndIfSignalled();
    ADD_FAILURE() << "no Terminated thrown";
  } catch (const Terminated& terminated) {
    EXPECT_EQ(terminated.signal, SIGHUP);
  }
  EXPECT_TRUE(EndingUnderWay());
  ForgetEndingSignal();
  EXPECT_EQ(EndingSignal(), 0);
  EXPECT_FALSE(EndingUnderWay());
  EXPECT_NO_THROW(EndIfSignalled());
}

}  // namespace
}  // namespace norvella
