/*
 * Reads a bounded regular file into a string and turns each failure into words for an error line.
 * The type and size are checked on the path or the open descriptor before reading, and the size
 * again with each block read.
 */
#include "platform/core/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace truant {

namespace {

std::string reasonOf(int error) { return std::error_code(error, std::generic_category()).message(); }

// Owns one descriptor and closes it on every return path. It can't be copied, as two owners would
// close the same number twice. A negative value means the open failed, and nothing is closed.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

// A regular file's mode also ends at "not a file", so ask only about other kinds.
const char* fileKindName(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file";
}

// Uses a larger unit only when it divides exactly: 1048576 gives "1 MiB", 1572864 gives "1536 KiB"
// and 1536 stays "1536 bytes".
std::string byteSizeText(size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

bool readTextFile(const std::filesystem::path& file, size_t maxBytes, std::string& text, std::string& reason) {
    auto fail = [&](std::string why) {
        reason = std::move(why);
        text.clear();
        return false;
    };
    auto notRegular = [&](mode_t mode) {
        return fail(std::string("it is ") + fileKindName(mode) + ", not a regular file");
    };
    const std::string tooLarge = "it is larger than " + byteSizeText(maxBytes);
    // Looked at before it is opened: opening a device may do something of its own.
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file is accepted.
    if (::stat(file.c_str(), &st) != 0) return fail(reasonOf(errno));
    if (!S_ISREG(st.st_mode)) return notRegular(st.st_mode);
    // Without blocking, in case it became a FIFO meanwhile; checked again once open.
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return fail(reasonOf(errno));
    // Asks the descriptor, not the path, as the path may name another file by now.
    if (::fstat(fd.get(), &st) != 0) return fail(reasonOf(errno));
    if (!S_ISREG(st.st_mode)) return notRegular(st.st_mode);
    // A file of exactly `maxBytes` is still accepted.
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) return fail(tooLarge);

    text.clear();
    text.reserve(static_cast<size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        // A signal interrupted the read before any data came; it is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(reasonOf(errno));
        if (n == 0) break;
        // A file that grows while it is read is still cut off at the bound.
        if (text.size() + static_cast<size_t>(n) > maxBytes) return fail(tooLarge);
        text.append(buffer, static_cast<size_t>(n));
    }
    reason.clear();
    return true;
}

}  // namespace truant
