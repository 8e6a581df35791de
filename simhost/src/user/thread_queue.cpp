/*
 * Holds one thread's posted messages in arrival order, a pending quit code and its timers. take
 * hands out one message at a time by priority. has_message answers the same question without
 * changing anything, for use as the wait predicate, and next_timer_due gives that wait its
 * deadline. Nothing here locks; the shown callers hold kernel::lock().
 */
#include "user/thread_queue.h"

#include <algorithm>

namespace simhost::user {
namespace {

LPARAM procedure_value(TIMERPROC procedure) { return reinterpret_cast<LPARAM>(procedure); }

}  // namespace

bool MessageFilter::takes(HWND messageWindow, UINT message) const
{
    // With 0..0 every message passes the range test; otherwise the range is inclusive, so
    // WM_TIMER..WM_TIMER takes only timer messages.
    const bool anyMessage = first == 0 && last == 0;
    return (window == nullptr || messageWindow == window) && (anyMessage || (first <= message && message <= last));
}

void ThreadQueue::post(const MSG& message) { posted_.push_back(message); }

// A second call before the quit is taken replaces the exit code.
void ThreadQueue::post_quit(int exitCode) { quit_code_ = exitCode; }

std::optional<MSG> ThreadQueue::take(const MessageFilter& filter, clock::TimePoint now, DWORD tickCount)
{
    // This is the oldest posted message the filter takes, not merely the front one, so messages
    // skipped by a filter stay queued in their order.
    const auto posted = std::ranges::find_if(posted_, [&](const MSG& m) { return filter.takes(m.hwnd, m.message); });
    if (posted != posted_.end()) {
        const MSG message = *posted;
        posted_.erase(posted);
        return message;
    }
    if (quit_code_) {
        const MSG quit{nullptr, WM_QUIT, static_cast<WPARAM>(*quit_code_), 0, tickCount, {}};
        // The quit is delivered once; the next take finds only posted messages or timers.
        quit_code_.reset();
        return quit;
    }
    const auto earliest = earliest_timer(filter);
    if (!earliest || timers_[*earliest].due > now) return std::nullopt;
    Timer& timer = timers_[*earliest];
    // The next due time counts from now, not from the old due time. A 100 ms timer due at 1000 ms
    // and taken at 1350 ms next falls due at 1450, so the missed periods give a single WM_TIMER.
    timer.due = now + timer.period;
    return MSG{nullptr, WM_TIMER, timer.id, procedure_value(timer.procedure), tickCount, {}};
}

bool ThreadQueue::has_message(const MessageFilter& filter, clock::TimePoint now) const
{
    // Must agree with take, or GetMessageA would wake without a message or sleep with one waiting.
    if (quit_code_ || std::ranges::any_of(posted_, [&](const MSG& m) { return filter.takes(m.hwnd, m.message); }))
        return true;
    const auto earliest = earliest_timer(filter);
    return earliest && timers_[*earliest].due <= now;
}

kernel::Deadline ThreadQueue::next_timer_due(const MessageFilter& filter) const
{
    const auto earliest = earliest_timer(filter);
    if (!earliest) return std::nullopt;
    return timers_[*earliest].due;
}

void ThreadQueue::drop_messages_for(HWND window)
{
    std::erase_if(posted_, [&](const MSG& m) { return m.hwnd == window; });
}

bool ThreadQueue::has_timer(UINT_PTR id) const
{
    return std::ranges::any_of(timers_, [&](const Timer& t) { return t.id == id; });
}

void ThreadQueue::set_timer(UINT_PTR id, clock::Duration period, TIMERPROC procedure, clock::TimePoint now)
{
    const Timer timer{id, period, now + period, procedure};
    const auto existing = std::ranges::find_if(timers_, [&](const Timer& t) { return t.id == id; });
    // Restarting replaces the timer in place, due one new period after now.
    if (existing != timers_.end())
        *existing = timer;
    else
        timers_.push_back(timer);
}

bool ThreadQueue::kill_timer(UINT_PTR id) { return std::erase_if(timers_, [&](const Timer& t) { return t.id == id; }) > 0; }

bool ThreadQueue::is_timer_procedure(UINT_PTR id, LPARAM procedure) const
{
    return std::ranges::any_of(
        timers_, [&](const Timer& t) { return t.id == id && t.procedure != nullptr && procedure_value(t.procedure) == procedure; });
}

std::optional<std::size_t> ThreadQueue::earliest_timer(const MessageFilter& filter) const
{
    // Thread timers have no window, so a window filter never takes them.
    if (timers_.empty() || !filter.takes(nullptr, WM_TIMER)) return std::nullopt;
    // Among timers due at the same time, the first in timers_ wins.
    const auto earliest = std::ranges::min_element(timers_, {}, &Timer::due);
    return static_cast<std::size_t>(earliest - timers_.begin());
}

}  // namespace simhost::user
