#pragma once
// The one way to start a coroutine that nobody awaits. An exception that escapes it is recorded
// by the process-wide unhandled-error hook instead of being lost (or crossing the event loop).

#include <QCoroTask>

#include <exception>

namespace detail {

// Hands an escaped exception to the installed unhandled-error hook (a warning when none is).
void reportEscapedException(std::exception_ptr error) noexcept;

template <typename T>
QCoro::Task<> guardTask(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        reportEscapedException(std::current_exception());
    }
}

} // namespace detail

// Starts (or lets run on) `task` without waiting for it. The coroutine frame lives until it ends.
template <typename T>
void fireAndForget(QCoro::Task<T>&& task)
{
    detail::guardTask(std::move(task));
}
