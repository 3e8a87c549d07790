#include "truant/playtest_suite.h"

#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

namespace truant::playtest {

namespace {

// ---------------------------------------------------------------- an outcome between processes

// In this machine's byte order: both ends are this program on this machine.
template <typename T>
void put(std::string& out, T value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof value);
}

void putText(std::string& out, const std::string& text) {
    put<uint64_t>(out, text.size());
    out += text;
}

// The body's length, then the body.
std::string encode(const Outcome& o) {
    std::string body;
    put<uint8_t>(body, o.ok ? 1 : 0);
    put<int32_t>(body, o.line);
    put<double>(body, o.gameSeconds);
    putText(body, o.message);
    put<uint64_t>(body, o.recentEvents.size());
    for (const std::string& e : o.recentEvents) putText(body, e);
    std::string framed;
    put<uint64_t>(framed, body.size());
    return framed + body;
}

class BodyReader {
public:
    explicit BodyReader(std::string_view body) : body_(body) {}

    template <typename T>
    T take() {
        T value{};
        if (body_.size() - at_ < sizeof value) {
            broken_ = true;
            return value;
        }
        std::memcpy(&value, body_.data() + at_, sizeof value);
        at_ += sizeof value;
        return value;
    }
    std::string takeText() {
        const auto size = take<uint64_t>();
        if (broken_ || body_.size() - at_ < size) {
            broken_ = true;
            return {};
        }
        std::string text(body_.substr(at_, size));
        at_ += size;
        return text;
    }
    bool broken() const { return broken_; }
    bool whole() const { return !broken_ && at_ == body_.size(); }

private:
    std::string_view body_;
    size_t at_ = 0;
    bool broken_ = false;
};

std::optional<Outcome> decode(std::string_view body) {
    BodyReader in(body);
    Outcome o;
    o.ok = in.take<uint8_t>() != 0;
    o.line = in.take<int32_t>();
    o.gameSeconds = in.take<double>();
    o.message = in.takeText();
    const auto events = in.take<uint64_t>();
    for (uint64_t i = 0; i < events && !in.broken(); ++i) o.recentEvents.push_back(in.takeText());
    if (!in.whole()) return std::nullopt;
    return o;
}

// ---------------------------------------------------------------- whole reads and writes

// MSG_NOSIGNAL: a worker that is gone makes the write fail, not the runner die of SIGPIPE.
bool sendAll(int socket, std::string_view data) {
    while (!data.empty()) {
        ssize_t sent = ::send(socket, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        data.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

// False at the end of the stream or on an error before `size` bytes came.
bool receiveAll(int socket, char* data, size_t size) {
    while (size > 0) {
        ssize_t got = ::recv(socket, data, size, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        data += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

template <typename T>
bool receiveValue(int socket, T& value) {
    char bytes[sizeof value];
    if (!receiveAll(socket, bytes, sizeof value)) return false;
    std::memcpy(&value, bytes, sizeof value);
    return true;
}

Outcome failedOutcome(std::string message) {
    Outcome o;
    o.ok = false;
    o.message = std::move(message);
    return o;
}

// ---------------------------------------------------------------- a worker's side

// Runs the scripts it is handed, one index at a time, until the runner closes the socket.
// They were read and parsed before it was forked.
[[noreturn]] void serve(int socket, const std::vector<Script>& scripts, const GameOptions& options) {
    for (;;) {
        uint32_t index = 0;
        if (!receiveValue(socket, index) || index >= scripts.size()) ::_exit(0);
        Outcome o;
        try {
            o = runScript(scripts[index], options);
        } catch (const std::exception& e) {
            o = failedOutcome(std::string("the game stopped with an error: ") + e.what());
        } catch (...) {
            o = failedOutcome("the game stopped with an unknown error");
        }
        // _exit: the runner's buffered output and exit handlers belong to the runner alone.
        if (!sendAll(socket, encode(o))) ::_exit(1);
    }
}

// ---------------------------------------------------------------- the runner's side

std::string howItEnded(int status) {
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        return "killed by signal " + std::to_string(signal) + " (" + ::strsignal(signal) + ")";
    }
    if (WIFEXITED(status)) return "it exited with status " + std::to_string(WEXITSTATUS(status));
    return "it stopped";
}

// About how long a script plays, in game seconds: its runs and steps, and its waits at
// their longest.
double plannedSeconds(const Script& script) {
    double dt = 1.0 / 60.0, seconds = 0;
    for (const Command& c : script.commands) {
        if (c.op == Op::Dt) dt = c.seconds;
        if (c.op == Op::Run || c.op == Op::Until) seconds += c.seconds;
        if (c.op == Op::Step) seconds += static_cast<double>(c.integer) * dt;
    }
    return seconds;
}

constexpr int kOthersNiceness = 10;

class WorkerPool {
public:
    WorkerPool(const std::vector<std::string>& files, const GameOptions& options, const OutcomeReport& report)
        : options_(options), report_(report), outcomes_(files.size()) {
        for (const std::string& file : files) {
            scripts_.push_back(parseScriptFile(file));
            folders_.push_back(std::filesystem::path(file).parent_path().string());
        }
        // The longest first, so that none of them starts last.
        std::vector<double> planned;
        for (const Script& s : scripts_) planned.push_back(plannedSeconds(s));
        for (size_t i = 0; i < scripts_.size(); ++i) waiting_.push_back(i);
        std::stable_sort(waiting_.begin(), waiting_.end(), [&](size_t a, size_t b) { return planned[a] > planned[b]; });
    }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    ~WorkerPool() {
        for (Worker& w : workers_) stop(w);
    }

    std::vector<Outcome> run(int jobs) {
        for (int i = 0; i < jobs && !waiting_.empty(); ++i) startWorker();
        while (!workers_.empty()) waitForAResult();
        // No worker could be started (or none is left to start): the rest run here.
        while (!waiting_.empty()) {
            const size_t index = waiting_.front();
            waiting_.erase(waiting_.begin());
            finished(index, runScript(scripts_[index], options_));
        }
        std::vector<Outcome> all;
        all.reserve(outcomes_.size());
        for (auto& o : outcomes_) all.push_back(std::move(*o));
        return all;
    }

private:
    struct Worker {
        pid_t pid = -1;
        int socket = -1;
        std::optional<size_t> running;
        std::optional<std::string> folder;  // of the last script it ran
    };

    // Scripts of one folder mostly play the same scenes, and a worker keeps what it built
    // for a scene (its navigation tiles, its templates) for the next one: the worker's
    // next script is the longest one left of its folder, else of a folder no worker is
    // in, else the longest one left.
    size_t takeFor(Worker& w) {
        auto inFolder = [&](const std::string& folder) {
            return std::find_if(waiting_.begin(), waiting_.end(), [&](size_t i) { return folders_[i] == folder; });
        };
        auto pick = w.folder ? inFolder(*w.folder) : waiting_.end();
        for (auto it = waiting_.begin(); pick == waiting_.end() && it != waiting_.end(); ++it)
            if (std::none_of(workers_.begin(), workers_.end(),
                             [&](const Worker& other) { return other.folder == folders_[*it]; }))
                pick = it;
        if (pick == waiting_.end()) pick = waiting_.begin();
        const size_t index = *pick;
        waiting_.erase(pick);
        w.folder = folders_[index];
        return index;
    }

    void startWorker() {
        if (waiting_.empty()) return;
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
        // Nothing buffered to be written twice, should a worker ever leave through exit().
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid < 0) {
            ::close(ends[0]);
            ::close(ends[1]);
            return;
        }
        if (pid == 0) {
            ::close(ends[0]);
            // The first worker runs the longest script, which the whole run waits for:
            // the others give way to it.
            if (startedOne_) {
                // At best: one that cannot give way runs as it is.
                [[maybe_unused]] const int niceness = ::nice(kOthersNiceness);
            }
            // A worker holding another's socket would keep that one from seeing its end.
            for (const Worker& w : workers_) ::close(w.socket);
            serve(ends[1], scripts_, options_);
        }
        ::close(ends[1]);
        startedOne_ = true;
        Worker started;
        started.pid = pid;
        started.socket = ends[0];
        workers_.push_back(std::move(started));
        if (!handOut(workers_.back())) {
            lose(workers_.back(), true);
            workers_.pop_back();
        }
    }

    // The next script to the worker; false when it cannot take it (it is gone).
    bool handOut(Worker& w) {
        if (waiting_.empty()) {
            stop(w);
            return true;
        }
        w.running = takeFor(w);
        std::string index;
        put<uint32_t>(index, static_cast<uint32_t>(*w.running));
        return sendAll(w.socket, index);
    }

    void waitForAResult() {
        std::vector<pollfd> waiting;
        for (const Worker& w : workers_) waiting.push_back({w.socket, POLLIN, 0});
        if (::poll(waiting.data(), waiting.size(), -1) < 0) {
            if (errno == EINTR) return;
            // Nothing can be waited for: every worker goes, and the rest run here.
            for (Worker& w : workers_) lose(w, true);
            workers_.clear();
            return;
        }
        for (size_t i = waiting.size(); i-- > 0;) {
            if (waiting[i].revents == 0) continue;
            Worker& w = workers_[i];
            const Received got = takeResult(w);
            const bool gone = got != Received::Outcome || !handOut(w);
            if (gone) lose(w, got == Received::Broken);
            // Gone, or stopped for want of scripts. A new worker takes the place of a lost
            // one while scripts are left; it joins at the end, after the ones polled.
            if (w.socket < 0) workers_.erase(workers_.begin() + static_cast<std::ptrdiff_t>(i));
            if (gone && !waiting_.empty()) startWorker();
        }
    }

    enum class Received { Outcome, End, Broken };

    Received takeResult(Worker& w) {
        uint64_t size = 0;
        if (!receiveValue(w.socket, size)) return Received::End;
        // A result larger than any script could make is not one.
        if (!w.running || size > kMaxScriptBytes * 4) return Received::Broken;
        std::string body(size, '\0');
        if (!receiveAll(w.socket, body.data(), body.size())) return Received::End;
        std::optional<Outcome> o = decode(body);
        if (!o) return Received::Broken;
        finished(*w.running, std::move(*o));
        w.running.reset();
        return Received::Outcome;
    }

    // The worker is gone, or is made to go (`kill`: it sent what is not a result): its
    // script fails with how the worker ended.
    void lose(Worker& w, bool kill) {
        if (kill && w.pid > 0) ::kill(w.pid, SIGKILL);
        const pid_t pid = w.pid;
        const int status = stop(w);
        if (w.running && !options_.dataDir) removeFreshStoresOf(pid);
        if (w.running) finished(*w.running, failedOutcome("its worker process stopped: " + howItEnded(status)));
        w.running.reset();
    }

    // Closes the worker's socket (it ends at that) and waits for it; its exit status.
    int stop(Worker& w) {
        int status = 0;
        if (w.socket >= 0) ::close(w.socket);
        w.socket = -1;
        if (w.pid > 0)
            while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
            }
        w.pid = -1;
        return status;
    }

    void finished(size_t index, Outcome o) {
        outcomes_[index] = std::move(o);
        while (reported_ < outcomes_.size() && outcomes_[reported_]) {
            if (report_) report_(reported_, *outcomes_[reported_]);
            ++reported_;
        }
    }

    std::vector<Script> scripts_;
    std::vector<std::string> folders_;  // each script's
    std::vector<size_t> waiting_;       // the scripts not handed out, longest first
    const GameOptions& options_;
    const OutcomeReport& report_;
    std::vector<std::optional<Outcome>> outcomes_;
    std::vector<Worker> workers_;
    bool startedOne_ = false;
    size_t reported_ = 0;  // the first outcome not reported
};

}  // namespace

int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
}

std::vector<Outcome> runScriptFiles(const std::vector<std::string>& scripts, const GameOptions& options, int jobs,
                                    const OutcomeReport& report) {
    jobs = static_cast<int>(std::min<size_t>(static_cast<size_t>(std::max(jobs, 1)), scripts.size()));
    if (jobs > 1) return WorkerPool(scripts, options, report).run(jobs);
    std::vector<Outcome> all;
    for (size_t i = 0; i < scripts.size(); ++i) {
        all.push_back(runScriptFile(scripts[i], options));
        if (report) report(i, all.back());
    }
    return all;
}

}  // namespace truant::playtest
