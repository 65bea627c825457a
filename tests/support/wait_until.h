#pragma once

#include <chrono>
#include <functional>

// Asks `done` until it holds, `pause` apart (none where `done` itself waits, as a read does);
// false if it still does not once `timeout` has passed.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
               std::chrono::milliseconds pause = std::chrono::milliseconds(10));
