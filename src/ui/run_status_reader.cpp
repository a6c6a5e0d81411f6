/*
 * Runs one worker thread that sleeps on a condition variable until there is a pending request or a
 * stop, reads that request's directories one by one with ReadRunStatus, and hands the result to
 * `deliver_` on the worker thread. `pending_` holds at most one Work, so a Request that comes
 * before the thread takes the previous one overwrites it. Read checks `stopping_` before each
 * directory, so the destructor's join waits for at most the directory being read.
 */
#include "ui/run_status_reader.h"

namespace kaskom {

RunStatusReader::RunStatusReader(Deliver deliver)
    : deliver_(std::move(deliver)), thread_([this] { Run(); }) {}

RunStatusReader::~RunStatusReader() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void RunStatusReader::Request(int generation, std::vector<QString> directories) {
    {
        const std::lock_guard lock(mutex_);
        pending_ = Work{generation, std::move(directories)};
    }
    wake_.notify_one();
}

void RunStatusReader::Run() {
    for (;;) {
        Work work;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || pending_.has_value(); });
            if (stopping_) return;
            // The exchange leaves `pending_` empty, so the next wait sleeps until a newer Request
            // or a stop.
            work = std::move(*std::exchange(pending_, std::nullopt));
        }
        std::optional<std::vector<ReadDirectory>> read;
        try {
            read = Read(work);
        } catch (const std::exception&) {
            // Out of memory: nothing is delivered, and the window's line stays "Čtu adresáře…".
            continue;
        }
        // An empty result means Read saw `stopping_`, so the thread ends without delivering.
        if (!read) return;
        deliver_(work.generation, std::move(*read));
    }
}

std::optional<std::vector<ReadDirectory>> RunStatusReader::Read(const Work& work) {
    std::vector<ReadDirectory> read;
    read.reserve(work.directories.size());
    for (const QString& directory : work.directories) {
        {
            const std::lock_guard lock(mutex_);
            if (stopping_) return std::nullopt;
        }
        // Qt 6 names files in UTF-8 on Linux, as toStdString gives them.
        read.push_back({directory, ReadRunStatus(directory.toStdString())});
    }
    return read;
}

}  // namespace kaskom
