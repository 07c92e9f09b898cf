// SPDX-License-Identifier: MIT
#include "boundedopen.h"

#include <chrono>
#include <future>
#include <memory>
#include <thread>

bool returnsTrueWithin(std::function<bool()> attempt, int ms)
{
    // The promise is shared with the thread: a late attempt sets it after
    // the caller's future is gone.
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> result = done->get_future();
    std::thread([done, attempt = std::move(attempt)] { done->set_value(attempt()); }).detach();
    return result.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready && result.get();
}
