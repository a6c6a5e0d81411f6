#include "ui/job_context.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <stop_token>

#include "core/stop_request.h"

namespace kaskom {

/// The work handed to the GUI thread, behind our own mutex. Qt's event that tells the GUI
/// thread to look carries nothing of ours, and it is a plain posted event rather than a
/// queued call, so that the work's stack runs through no part of Qt's queued calls.
class GuiQueue : public QObject {
  public:
    void Push(std::function<void()> work) {
        {
            const std::lock_guard lock(mutex_);
            queue_.push_back(std::move(work));
        }
        // Qt owns a posted event.
        QCoreApplication::postEvent(this, std::make_unique<QEvent>(DrainEvent()).release());
    }

    bool event(QEvent* event) override {
        if (event->type() != DrainEvent()) return QObject::event(event);
        Drain();
        return true;
    }

  private:
    static QEvent::Type DrainEvent() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    /// Runs what is queued; a work that opens a dialog lets the next Drain run meanwhile.
    void Drain() {
        for (;;) {
            std::function<void()> work;
            {
                const std::lock_guard lock(mutex_);
                if (queue_.empty()) return;
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            work();
        }
    }

    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

/// One call's state, shared by the waiting job and the work on the GUI thread.
struct JobContext::Waiting {
    std::mutex mutex;
    std::condition_variable_any changed;
    bool done = false;       ///< under mutex: the work has run
    bool released = false;   ///< under mutex: the context was closed
    bool abandoned = false;  ///< under mutex: the job no longer waits
    // GUI thread only.
    bool running = false;
    QPointer<QWidget> modalBefore;  ///< the modal widget that stood before the work began
};

namespace {

bool OnGuiThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

}  // namespace

JobContext::JobContext() : queue_(std::make_unique<GuiQueue>()) {
    if (QCoreApplication::instance() != nullptr) {
        queue_->moveToThread(QCoreApplication::instance()->thread());
    }
}

JobContext::~JobContext() = default;

void JobContext::Post(std::function<void()> work) {
    queue_->Push(std::move(work));
}

void JobContext::Close() {
    std::vector<std::weak_ptr<Waiting>> waiting;
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        waiting.swap(waiting_);
    }
    for (const std::weak_ptr<Waiting>& weak : waiting) {
        if (const std::shared_ptr<Waiting> call = weak.lock()) {
            const std::lock_guard lock(call->mutex);
            call->released = true;
            call->changed.notify_all();
        }
    }
}

bool JobContext::Closed() const {
    const std::lock_guard lock(mutex_);
    return closed_;
}

bool JobContext::Run(std::function<void()> work) {
    auto waiting = std::make_shared<Waiting>();
    {
        const std::lock_guard lock(mutex_);
        if (closed_) return false;
        std::erase_if(waiting_, [](const std::weak_ptr<Waiting>& w) { return w.expired(); });
        if (!OnGuiThread()) waiting_.push_back(waiting);
    }
    if (OnGuiThread()) {
        work();
        return true;
    }
    queue_->Push([waiting, work = std::move(work)] {
        {
            const std::lock_guard lock(waiting->mutex);
            if (waiting->abandoned || waiting->released) return;
        }
        waiting->modalBefore = QApplication::activeModalWidget();
        waiting->running = true;
        // Marks the work done however it leaves, and wakes the job.
        const struct Notice {
            Waiting& w;
            ~Notice() {
                w.running = false;
                const std::lock_guard lock(w.mutex);
                w.done = true;
                // Notified under the lock: the job cannot return and drop the state
                // between the flag and the notification (the shared_ptr keeps it anyway).
                w.changed.notify_all();
            }
        } notice{*waiting};
        work();
    });
    const StopRequest* stop = stop_.load();
    const std::stop_token token = stop != nullptr ? stop->Token() : std::stop_token();
    std::unique_lock lock(waiting->mutex);
    waiting->changed.wait(lock, token, [&] { return waiting->done || waiting->released; });
    if (waiting->done) return true;
    waiting->abandoned = true;
    const bool released = waiting->released;
    lock.unlock();
    // The work may stand in a dialog: it is cancelled, so that the window is not left with
    // a question nobody waits for.
    queue_->Push([waiting] {
        if (!waiting->running) return;
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == waiting->modalBefore) return;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    });
    if (!released && stop != nullptr) stop->Raise();
    return false;
}

}  // namespace kaskom
