#pragma once
// The settings store's file layer: reads the store's file whole, and puts a new text in
// its place so that a crash, a full disk or a second copy of the game on the same folder
// never leaves a torn store. It moves whole texts and knows nothing of their format (the
// inspector's "Save as variant" replaces a scene file through it too).
//
// A save: lock the folder, write a temporary file of a unique name beside the store,
// flush it to disk, rename it over the store, flush the folder, unlock.
#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

namespace truant {

// The system calls of the file layer, one replaceable entry each, so that tests can make
// a single call fail (an EIO while reading, a full disk while writing). Each returns -1
// and sets errno on failure, as the system call does.
struct StoreSystemCalls {
    std::function<int(int dir, const char* path, int flags, mode_t mode)> openat;
    std::function<int(int fd, struct stat* st)> fstat;
    std::function<ssize_t(int fd, void* buffer, size_t size)> read;
    std::function<ssize_t(int fd, const void* buffer, size_t size)> write;
    std::function<int(int fd)> fsync;
    std::function<int(int fd)> close;
    std::function<int(int fd, int operation)> flock;
    std::function<int(int dir, const char* from, const char* to, unsigned flags)> renameat2;
    std::function<int(int dir, const char* name)> unlinkat;

    static StoreSystemCalls system();
};

class StoreFile {
public:
    // Larger stores are refused when read and never written.
    static constexpr size_t kMaxBytes = 16u << 20;
    // How long a save or a start waits for another copy of the game to finish its save.
    static constexpr double kLockWaitSeconds = 2.0;

    StoreFile(std::filesystem::path folder, std::string name, StoreSystemCalls calls = StoreSystemCalls::system());
    std::filesystem::path file() const { return folder_ / name_; }

    // Creates the folder if needed and checks that a file can be made in it. Empty when it
    // can; otherwise "cannot use the data folder <folder>: <the system's reason>".
    std::string checkFolder();

    enum class Loaded {
        Missing,   // there is no store yet
        Accepted,  // read whole, and `accept` took it
        SetAside,  // read whole, refused by `accept`, renamed to `detail`
        Kept,      // left where it is, and must not be written over: `detail` says why
    };
    struct LoadResult {
        Loaded outcome;
        std::string detail;
    };
    // Reads the store; a text that `accept` refuses is set aside under a new name. Clears
    // the temporary files a crashed save left behind.
    LoadResult load(const std::function<bool(const std::string& text)>& accept);

    struct SaveResult {
        bool ok = true;
        std::string step;  // what failed, as in "writing the temporary file"
        int error = 0;     // errno, or 0 when the reason is not the system's
        std::string reason;
    };
    SaveResult save(const std::string& text);

    // Test seam: runs between writing the temporary file and the rename; throwing from it
    // simulates a crash at that moment.
    std::function<void()> beforeRename;

private:
    class Fd;
    enum class LockState { Locked, Unsupported, Busy };
    LockState lock(int dir);
    int openFolder(bool create);
    std::string createTemporary(int dir, int& fd);
    void clearTemporaries(int dir);

    std::filesystem::path folder_;
    std::string name_;
    StoreSystemCalls sys_;
};

}  // namespace truant
