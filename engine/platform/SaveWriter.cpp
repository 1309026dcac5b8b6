#include "engine/platform/SaveWriter.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/base/Log.h"
#include "engine/core/Systems.h"
#include "engine/platform/AtomicFile.h"

namespace engine {

namespace {

class Writer final : public EngineSystem {
public:
    // Runs late in the frame's end, after everything else has had its say.
    Writer() : EngineSystem(900) {}
    ~Writer() override {
        {
            std::unique_lock lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (worker_.joinable()) worker_.join();  // the worker writes what is still queued before it stops
        // The log may be gone by now: what failed last goes to the standard error stream.
        for (const Report& r : reports_)
            std::fprintf(stderr, "[%s] %s\n", r.failure ? "error" : "info", r.line.c_str());
    }

    void Submit(std::string path, std::vector<std::uint8_t> bytes) {
        {
            std::unique_lock lock(mutex_);
            if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
            // An older version still queued is dropped; the new one queues behind the other files' saves, so
            // files land in the order of their latest saves.
            std::erase_if(queue_, [&](const Job& job) { return job.path == path; });
            queue_.push_back({std::move(path), std::move(bytes)});
        }
        wake_.notify_all();
    }

    bool Flush() {
        {
            std::unique_lock lock(mutex_);
            idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
        }
        return ReportFailures();
    }

    bool ReportFailures() {
        std::vector<Report> reports;
        bool failed = false;
        {
            std::unique_lock lock(mutex_);
            reports.swap(reports_);
            failed = failedSinceLook_;
            failedSinceLook_ = false;
            hasReports_.store(false, std::memory_order_relaxed);
        }
        for (const Report& r : reports) {
            if (r.failure) {
                Log::Error(r.line);
            } else {
                Log::Info(r.line);
            }
        }
        return !failed;
    }

    void Reset() override { Flush(); }
    void EndFrame() override {
        if (hasReports_.load(std::memory_order_relaxed)) ReportFailures();
    }

private:
    struct Job {
        std::string path;
        std::vector<std::uint8_t> bytes;
    };
    struct Report {
        bool failure;
        std::string line;
    };

    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping, and nothing left to write
            Job job = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            lock.unlock();
            std::string error;
            const bool ok = AtomicFile::Write(job.path, job.bytes, &error);
            lock.lock();
            busy_ = false;
            // A file that keeps failing (a full disk) is said once, then again when the reason changes or when
            // it is written at last.
            const auto last = lastFailure_.find(job.path);
            if (!ok) {
                failedSinceLook_ = true;
                if (last == lastFailure_.end() || last->second != error) {
                    reports_.push_back(
                        {true, "save: " + job.path + " was not written (" + error + "); the previous file stays"});
                    hasReports_.store(true, std::memory_order_relaxed);
                    lastFailure_[job.path] = error;
                }
            } else if (last != lastFailure_.end()) {
                reports_.push_back({false, "save: " + job.path + " is written again"});
                hasReports_.store(true, std::memory_order_relaxed);
                lastFailure_.erase(last);
            }
            if (queue_.empty()) idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Job> queue_;
    std::vector<Report> reports_;
    std::map<std::string, std::string> lastFailure_;  // by path: the reason of its last failed write
    bool failedSinceLook_ = false;
    std::atomic<bool> hasReports_{false};
    bool busy_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

Writer& TheWriter() {
    static Writer writer;
    return writer;
}

// Joins the frame loop at start-up, so that the first frames' saves are reported like any other.
[[maybe_unused]] Writer& writerInstance = TheWriter();

}  // namespace

void SaveWriter::Submit(std::string path, std::vector<std::uint8_t> bytes) {
    TheWriter().Submit(std::move(path), std::move(bytes));
}
bool SaveWriter::Flush() { return TheWriter().Flush(); }
bool SaveWriter::ReportFailures() { return TheWriter().ReportFailures(); }

}  // namespace engine
