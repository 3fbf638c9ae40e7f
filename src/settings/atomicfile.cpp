#include "settings/atomicfile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kMaxLinkHops = 40; // as the kernel allows when it resolves a path
constexpr std::size_t kMaxPidDigits = 9;
// A write takes moments; a temporary whose name does not say whose it is has
// surely been left behind once it is this old.
constexpr std::chrono::hours kUnnamedWriterAge{1};

// Closes the descriptor it holds when it goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

std::string hiddenTempName(const fs::path& target, pid_t writer, int attempt) {
    return "." + target.filename().string() + "." + std::to_string(writer) + "." +
           std::to_string(attempt) + ".tmp";
}

pid_t hiddenTempWriter(std::string_view name) {
    constexpr std::string_view kSuffix = ".tmp";
    if (!name.starts_with('.') || !name.ends_with(kSuffix)) {
        return kNotATemporary;
    }
    name.remove_suffix(kSuffix.size());
    const std::size_t attemptDot = name.rfind('.');
    if (attemptDot == std::string_view::npos || attemptDot < 2) {
        return kNotATemporary;
    }
    const std::size_t writerDot = name.rfind('.', attemptDot - 1);
    if (writerDot == std::string_view::npos || writerDot < 2) {
        return kNotATemporary; // "." and a file name of at least one character come first
    }
    return writerBeforeAttempt(name.substr(writerDot + 1));
}

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// 0 when an existing file opens for writing or the file does not exist (the
// folder is checked by creating the temporary file); otherwise the errno.
int targetWritable(const fs::path& target) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    return errno == ENOENT ? 0 : errno;
}

// Gives the new file the mode of the one it replaces, and its owner and group
// as far as this process may (an ordinary user can keep a group of their own).
void copyOwnerAndMode(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    ::fchmod(fd, old.st_mode & 07777); // after fchown, which may clear set-id bits
}

fs::path folderOf(const fs::path& target) {
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

int openTemp(const fs::path& target, const TempFileNames& names, fs::path& temp) {
    const pid_t writer = ::getpid();
    for (int attempt = 0; attempt < names.attempts; ++attempt) {
        temp = folderOf(target) / names.name(target, writer, attempt);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd >= 0 ? fd : -errno;
        }
    }
    return -EEXIST;
}

// Writes the content to the open temporary file, to the disk, and closes it;
// 0 or the errno of the failing step.
int fillTemp(int fd, const fs::path& target, std::string_view content) {
    if (struct stat old{}; ::stat(target.c_str(), &old) == 0) {
        copyOwnerAndMode(fd, old);
    }
    int error = 0;
    if (!writeAll(fd, content) || ::fsync(fd) != 0) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    return error;
}

// Whether the process with this id has ended. One that this process may not
// signal (another user's) is still running.
bool writerHasEnded(pid_t writer) {
    return writer > 0 && ::kill(writer, 0) != 0 && errno == ESRCH;
}

bool olderThan(const struct stat& file, std::chrono::seconds age) {
    return std::time(nullptr) - file.st_mtime > age.count();
}

bool leftBehind(const fs::path& file, const TempFileNames& names) {
    const pid_t writer = names.writerOf(file.filename().string());
    struct stat st {};
    if (writer == kNotATemporary || ::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    return writer == kWriterNotNamed ? olderThan(st, kUnnamedWriterAge) : writerHasEnded(writer);
}

} // namespace

const TempFileNames kHiddenTempNames{hiddenTempName, 100, hiddenTempWriter};

pid_t writerBeforeAttempt(std::string_view text) {
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos || dot > kMaxPidDigits || !allDigits(text.substr(0, dot)) ||
        !allDigits(text.substr(dot + 1))) {
        return kNotATemporary;
    }
    pid_t writer = 0;
    for (const char c : text.substr(0, dot)) {
        writer = writer * 10 + (c - '0');
    }
    return writer;
}

fs::path followLinks(const fs::path& path) {
    fs::path current = path;
    std::error_code ec;
    for (int hop = 0; hop < kMaxLinkHops && fs::is_symlink(current, ec); ++hop) {
        const fs::path next = fs::read_symlink(current, ec);
        if (ec) {
            break;
        }
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return current;
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

int syncFolder(const fs::path& folder) {
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        return errno;
    }
    return ::fsync(fd.get()) == 0 ? 0 : errno;
}

int createFolders(const fs::path& folder) {
    std::error_code ec;
    if (folder.empty() || fs::is_directory(folder, ec)) {
        return 0;
    }
    const fs::path parent = folder.parent_path();
    if (parent != folder) {
        if (const int error = createFolders(parent); error != 0) {
            return error;
        }
    }
    if (::mkdir(folder.c_str(), 0777) != 0) {
        return errno == EEXIST ? 0 : errno; // made meanwhile, or a file that a write will refuse
    }
    return syncFolder(parent.empty() ? fs::path(".") : parent);
}

// The folder is opened before anything is written: a folder that cannot be
// synced refuses the write while the old file is still in place.
int replaceFile(const fs::path& path, std::string_view content, const TempFileNames& names) {
    const fs::path target = followLinks(path);
    if (const int error = targetWritable(target); error != 0) {
        return error;
    }
    const FileDescriptor folder(
        ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) {
        return errno;
    }
    fs::path temp;
    const int fd = openTemp(target, names, temp);
    if (fd < 0) {
        return -fd;
    }
    int error = fillTemp(fd, target, content);
    if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temp.c_str());
        return error;
    }
    return ::fsync(folder.get()) == 0 ? 0 : errno;
}

bool writeFileAtomically(const fs::path& path, std::string_view content) {
    return replaceFile(path, content) == 0;
}

int removeLeftoverTemporaries(const fs::path& folder, const TempFileNames& names) {
    std::error_code ec;
    fs::directory_iterator entry(folder, ec);
    if (ec) {
        return ec.value() == ENOENT ? 0 : ec.value();
    }
    int firstError = 0;
    for (; !ec && entry != fs::directory_iterator(); entry.increment(ec)) {
        if (leftBehind(entry->path(), names) && ::unlink(entry->path().c_str()) != 0 &&
            errno != ENOENT && firstError == 0) {
            firstError = errno;
        }
    }
    return firstError != 0 ? firstError : ec.value();
}
