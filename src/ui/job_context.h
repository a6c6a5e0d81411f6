// JobContext: what a job of the window carries, and the one way it asks the window anything.
//
// A job runs on the job runner's thread; a box, a question or a dialog must run on the GUI
// thread. Call() hands the work to the GUI thread and waits for it with the job's stop
// request observed: when the stop comes first, the wait ends at once, a dialog the work has
// opened is cancelled and the stop unwinds the job (StopRequest::Raise: JobStopped, or
// ErrorCode 67 for a signal or "Zrušit"). The state both sides touch is owned by a
// shared_ptr, so neither side outlives it. Because a stopped job does not wait for its work,
// the work owns what it uses (captures by value); its result comes back through Call.
//
// Once the program is ending or the window is gone (Close), nobody looks at the window: a
// waiting call returns at once, and every later call returns without running its work.
//
//   JobContext& jobs = output.Jobs();          // one per window program
//   jobs.Observe(&runner.Stop());              // the stop of the jobs that will call it
//   const int button = jobs.Call<int>([] { return QMessageBox(...).exec(); }, QMessageBox::No);
//
// Post() hands work over without waiting (a beep, the job bar's text, a job's end notice).
// Calls and posts travel through one queue of our own behind a mutex; Qt's event only says
// "look at the queue", so nothing of ours crosses threads unseen (ThreadSanitizer sees the
// hand-over). On the GUI thread a call's work simply runs. The GUI thread never waits for a
// job here.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kaskom {

class StopRequest;
class GuiQueue;

class JobContext {
  public:
    /// On the GUI thread, once the application exists.
    JobContext();
    ~JobContext();
    JobContext(const JobContext&) = delete;
    JobContext& operator=(const JobContext&) = delete;

    /// The stop request the waits of other threads observe (the job runner's); set once,
    /// before the first job starts. Null: no stop is observed.
    void Observe(const StopRequest* stop) { stop_ = stop; }
    /// Nobody looks at the window any more: waiting calls return, later ones run nothing.
    void Close();
    bool Closed() const;

    /// Runs `work` on the GUI thread and returns its result; nothing when closed.
    /// Off the GUI thread a stop ends the wait at once and raises (StopRequest::Raise).
    template <class R>
    std::optional<R> TryCall(std::function<R()> work) {
        auto result = std::make_shared<std::optional<R>>();
        if (!Run([result, work = std::move(work)] { *result = work(); })) return std::nullopt;
        return std::move(*result);
    }
    /// Runs `work` on the GUI thread, in the order posted, without waiting for it; from any
    /// thread. Work that is still queued when the context goes is dropped.
    void Post(std::function<void()> work);

    /// TryCall with `fallback` when closed.
    template <class R>
    R Call(std::function<R()> work, R fallback) {
        return TryCall<R>(std::move(work)).value_or(std::move(fallback));
    }

  private:
    struct Waiting;
    /// True when `work` ran to its end.
    bool Run(std::function<void()> work);

    std::unique_ptr<GuiQueue> queue_;  ///< lives on the GUI thread
    std::atomic<const StopRequest*> stop_{nullptr};
    mutable std::mutex mutex_;
    bool closed_ = false;                          ///< under mutex_
    std::vector<std::weak_ptr<Waiting>> waiting_;  ///< under mutex_: released by Close
};

}  // namespace kaskom
