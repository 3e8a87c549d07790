#include "platform/services/settings_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>
#include <system_error>
#include <thread>

#include "platform/core/text_file.h"

namespace truant {

namespace fs = std::filesystem;

StoreSystemCalls StoreSystemCalls::system() {
    StoreSystemCalls s;
    s.openat = [](int dir, const char* path, int flags, mode_t mode) { return ::openat(dir, path, flags, mode); };
    s.fstat = [](int fd, struct stat* st) { return ::fstat(fd, st); };
    s.read = [](int fd, void* buffer, size_t size) { return ::read(fd, buffer, size); };
    s.write = [](int fd, const void* buffer, size_t size) { return ::write(fd, buffer, size); };
    s.fsync = [](int fd) { return ::fsync(fd); };
    s.close = [](int fd) { return ::close(fd); };
    s.flock = [](int fd, int operation) { return ::flock(fd, operation); };
    s.renameat2 = [](int dir, const char* from, const char* to, unsigned flags) {
        return ::renameat2(dir, from, dir, to, flags);
    };
    s.unlinkat = [](int dir, const char* name) { return ::unlinkat(dir, name, 0); };
    return s;
}

namespace {

std::string reasonOf(int error) { return std::error_code(error, std::generic_category()).message(); }

StoreFile::SaveResult failed(std::string step, int error, std::string reason = "") {
    return {false, std::move(step), error, reason.empty() ? reasonOf(error) : std::move(reason)};
}

constexpr const char* kMaxSizeText = "16 MiB";

}  // namespace

// A descriptor closed when it goes out of scope, also when a save is cut short by an exception.
class StoreFile::Fd {
public:
    Fd(const StoreSystemCalls& sys, int fd) : sys_(sys), fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) sys_.close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int close() {
        int r = sys_.close(fd_);
        fd_ = -1;
        return r;
    }

private:
    const StoreSystemCalls& sys_;
    int fd_;
};

StoreFile::StoreFile(fs::path folder, std::string name, StoreSystemCalls calls)
    : folder_(folder.empty() ? fs::path(".") : std::move(folder)), name_(std::move(name)), sys_(std::move(calls)) {}

int StoreFile::openFolder(bool create) {
    int dir = sys_.openat(AT_FDCWD, folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dir >= 0 || errno != ENOENT || !create) return dir;
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec) {
        errno = ec.value();
        return -1;
    }
    return sys_.openat(AT_FDCWD, folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
}

// Waits a little for another copy of the game that is saving. The lock goes with the
// folder's descriptor: closing it unlocks.
StoreFile::LockState StoreFile::lock(int dir) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(kLockWaitSeconds);
    auto pause = std::chrono::microseconds(100);
    for (;;) {
        if (sys_.flock(dir, LOCK_EX | LOCK_NB) == 0) return LockState::Locked;
        if (errno == EINTR) continue;
        // A file system without locks still gets whole stores, only not one writer at a time.
        if (errno != EWOULDBLOCK) return LockState::Unsupported;
        if (Clock::now() >= deadline) return LockState::Busy;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(5000));
    }
}

// Returns the new file's name with `fd` open on it, or "" with errno set.
std::string StoreFile::createTemporary(int dir, int& fd) {
    thread_local std::random_device entropy;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "%ld-%08x", static_cast<long>(::getpid()), entropy());
        std::string name = name_ + ".tmp-" + suffix;
        fd = sys_.openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) return name;
        if (errno != EEXIST) return "";
    }
    return "";
}

// Only called with the folder locked: then no save is under way and every temporary file
// is one that a killed save left behind.
void StoreFile::clearTemporaries(int dir) {
    std::error_code ec;
    const std::string prefix = name_ + ".tmp";
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name == prefix || name.rfind(prefix + "-", 0) == 0) sys_.unlinkat(dir, name.c_str());
    }
}

std::string StoreFile::checkFolder() {
    auto unusable = [&](const std::string& reason) {
        return "cannot use the data folder " + folder_.string() + ": " + reason;
    };
    std::error_code ec;
    fs::file_status status = fs::status(folder_, ec);
    if (fs::exists(status) && !fs::is_directory(status)) return unusable(reasonOf(ENOTDIR));
    int dir = openFolder(true);
    if (dir < 0) return unusable(reasonOf(errno));
    Fd folder(sys_, dir);
    int fd = -1;
    std::string probe = createTemporary(dir, fd);
    if (probe.empty()) return unusable(reasonOf(errno));
    sys_.close(fd);
    sys_.unlinkat(dir, probe.c_str());
    return "";
}

StoreFile::LoadResult StoreFile::load(const std::function<bool(const std::string&)>& accept) {
    const std::string path = file().string();
    int dir = openFolder(false);
    if (dir < 0) {
        // No folder (or a file in its place) holds no store; checkFolder tells what is wrong with it.
        if (errno == ENOENT || errno == ENOTDIR) return {Loaded::Missing, ""};
        return {Loaded::Kept, "cannot open the data folder " + folder_.string() + ": " + reasonOf(errno)};
    }
    Fd folder(sys_, dir);
    const LockState locked = lock(dir);
    if (locked == LockState::Locked) clearTemporaries(dir);

    // Looked at before it is opened for reading: a FIFO would block and a device read
    // without end; a link is not followed.
    struct stat st {};
    {
        int at = sys_.openat(dir, name_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC, 0);
        if (at < 0) {
            if (errno == ENOENT) return {Loaded::Missing, ""};
            return {Loaded::Kept, "cannot read " + path + ": " + reasonOf(errno)};
        }
        Fd place(sys_, at);
        if (sys_.fstat(at, &st) != 0) return {Loaded::Kept, "cannot read " + path + ": " + reasonOf(errno)};
        if (!S_ISREG(st.st_mode))
            return {Loaded::Kept, path + " is not a regular file (" + fileKindName(st.st_mode) + ")"};
    }
    int fd = sys_.openat(dir, name_.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0) return {Loaded::Kept, "cannot read " + path + ": " + reasonOf(errno)};
    Fd in(sys_, fd);
    // It may have been swapped for something else since it was looked at.
    if (sys_.fstat(fd, &st) != 0) return {Loaded::Kept, "cannot read " + path + ": " + reasonOf(errno)};
    if (!S_ISREG(st.st_mode)) return {Loaded::Kept, path + " is not a regular file (" + fileKindName(st.st_mode) + ")"};
    const std::string tooLarge = path + " is larger than " + kMaxSizeText;
    if (static_cast<unsigned long long>(st.st_size) > kMaxBytes) return {Loaded::Kept, tooLarge};

    std::string text;
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = sys_.read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {Loaded::Kept, "cannot read " + path + ": " + reasonOf(errno)};
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
        if (text.size() > kMaxBytes) return {Loaded::Kept, tooLarge};
    }
    in.close();
    if (accept(text)) return {Loaded::Accepted, ""};

    // Set aside under a name not taken yet, so that a store set aside earlier is kept too.
    if (locked == LockState::Busy)
        return {Loaded::Kept, "could not set " + path + " aside: another copy of the game kept the data folder locked"};
    const auto stamp =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const std::string base = name_ + ".unreadable-" + std::to_string(stamp);
    for (int n = 0; n < 1000; ++n) {
        const std::string aside = n == 0 ? base : base + "-" + std::to_string(n);
        int r = sys_.renameat2(dir, name_.c_str(), aside.c_str(), RENAME_NOREPLACE);
        if (r != 0 && errno == EINVAL) {
            // A file system that cannot refuse to replace: look first (the folder is locked).
            std::error_code ec;
            if (fs::exists(folder_ / aside, ec)) continue;
            r = sys_.renameat2(dir, name_.c_str(), aside.c_str(), 0);
        }
        if (r == 0) {
            sys_.fsync(dir);  // if this fails, only the rename's durability is in doubt
            return {Loaded::SetAside, (folder_ / aside).string()};
        }
        if (errno != EEXIST) return {Loaded::Kept, "could not set " + path + " aside: " + reasonOf(errno)};
    }
    return {Loaded::Kept, "could not set " + path + " aside: every name for it is taken"};
}

StoreFile::SaveResult StoreFile::save(const std::string& text) {
    if (text.size() > kMaxBytes)
        return failed("preparing the store", 0, std::string("it is larger than ") + kMaxSizeText);
    int dir = openFolder(true);
    if (dir < 0) return failed("opening the data folder", errno);
    Fd folder(sys_, dir);
    if (lock(dir) == LockState::Busy)
        return failed("locking the data folder", 0, "another copy of the game kept it locked");

    int fd = -1;
    const std::string temporary = createTemporary(dir, fd);
    if (temporary.empty()) return failed("creating a temporary file", errno);
    // Whatever stops the save before the rename (an error, an exception) removes the temporary file.
    struct Cleanup {
        StoreFile& self;
        int dir;
        const std::string& name;
        bool done = false;
        ~Cleanup() {
            if (!done) self.sys_.unlinkat(dir, name.c_str());
        }
    } cleanup{*this, dir, temporary};
    Fd out(sys_, fd);

    for (size_t done = 0; done < text.size();) {
        ssize_t n = sys_.write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed("writing the temporary file", errno);
        if (n == 0) return failed("writing the temporary file", EIO);
        done += static_cast<size_t>(n);
    }
    if (sys_.fsync(fd) != 0) return failed("flushing the temporary file to disk", errno);
    if (out.close() != 0) return failed("closing the temporary file", errno);
    if (beforeRename) beforeRename();
    if (sys_.renameat2(dir, temporary.c_str(), name_.c_str(), 0) != 0) return failed("replacing the store", errno);
    cleanup.done = true;
    // Makes the rename itself durable. Some file systems cannot flush a folder; that is no failure.
    if (sys_.fsync(dir) != 0 && errno != EINVAL && errno != EOPNOTSUPP && errno != EROFS)
        return failed("flushing the data folder to disk", errno);
    return {};
}

}  // namespace truant
