#pragma once

// Every wait of the tests for something they expect is written as long as it takes on an idle
// machine, and lasts that times the patience: the environment's ZARN_TEST_PATIENCE, a factor of 1
// or more, else kDefaultPatience, which holds on a machine whose cores are all busy with other
// work (a second `make test` beside this one, say). A wait only ends the sooner for it when what
// it awaits fails to come; one that runs out says that it timed out, after how long, and on what.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

inline constexpr double kDefaultPatience = 4;

// The factor in force: ZARN_TEST_PATIENCE where it is a number of at least 1, else the default.
double PatienceFactor();

// `idle` (the wait on an idle machine) times the patience.
std::chrono::milliseconds Patient(std::chrono::milliseconds idle);

// The failure of a wait for `awaited` that gave up after Patient(`idle`).
testing::AssertionResult TimedOut(const std::string& awaited, std::chrono::milliseconds idle);

// Asks `done` until it holds, `pause` apart (none where `done` itself waits, as a read does); a
// timeout, naming `awaited`, if it still does not once Patient(`idle`) has passed.
testing::AssertionResult WaitUntil(const std::string& awaited, const std::function<bool()>& done,
                                   std::chrono::milliseconds idle,
                                   std::chrono::milliseconds pause = std::chrono::milliseconds(10));

// The same wait for a caller that says in its own words what it awaited: true once `done` holds.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds idle,
               std::chrono::milliseconds pause = std::chrono::milliseconds(10));
