#include "ui/gui_thread_call.h"

#include <QCoreApplication>
#include <QThread>
#include <condition_variable>
#include <mutex>

namespace kaskom {

void CallOnGuiThread(const std::function<void()>& call) {
    if (QThread::currentThread() == qApp->thread()) {
        call();
        return;
    }
    // The hand-back is our own mutex and condition variable rather than a blocking queued
    // call: Qt's own wait is invisible to ThreadSanitizer, which would then see the job's
    // use of what the dialog read or wrote as a race.
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            struct Done {
                std::mutex& mutex;
                std::condition_variable& answered;
                bool& done;
                ~Done() {
                    {
                        const std::lock_guard lock(mutex);
                        done = true;
                    }
                    answered.notify_one();
                }
            } notice{mutex, answered, done};
            call();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(mutex);
    answered.wait(lock, [&] { return done; });
}

}  // namespace kaskom
