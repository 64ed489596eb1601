// Work started ahead of the moment its result is needed: on a thread of its own, or,
// where no thread can be had (a memory limit), done when its result is waited for, so
// that a program short of threads is slower, never ended by the refusal.
#pragma once

#include <functional>
#include <future>

namespace norvella {

std::future<void> StartAhead(std::function<void()> work);

}  // namespace norvella
