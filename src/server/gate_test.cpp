/*
 * Checks a gate of one slot with two threads: an entry waits until its time limit at most, takes a
 * slot freed meanwhile, and gives up once the stop flag is set.
 */
#include "server/gate.h"

#include <gtest/gtest.h>

#include <thread>

namespace server {
namespace {

using Clock = std::chrono::steady_clock;

TEST(FitGate, WaitsBoundedlyForASlot) {
  FitGate gate(1);
  std::atomic<bool> stop{false};
  ASSERT_TRUE(gate.enter(Clock::now(), stop));
  // Full: a second fit gives up at its time.
  EXPECT_FALSE(gate.enter(Clock::now() + std::chrono::milliseconds(20), stop));
  // A slot freed while one waits is taken.
  std::thread leaver([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gate.leave();
  });
  EXPECT_TRUE(gate.enter(Clock::now() + std::chrono::seconds(30), stop));
  leaver.join();
  gate.leave();
}

TEST(FitGate, StopEndsAWaitAndRefusesSlots) {
  FitGate gate(1);
  std::atomic<bool> stop{false};
  ASSERT_TRUE(gate.enter(Clock::now(), stop));
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop.store(true);
  });
  // With no time limit and nobody leaving, only the flag can end this wait.
  EXPECT_FALSE(gate.enter(Clock::time_point::max(), stop));
  stopper.join();
  gate.leave();
  // The slot is free again, so the flag alone refuses.
  EXPECT_FALSE(gate.enter(Clock::time_point::max(), stop));
}

}  // namespace
}  // namespace server
