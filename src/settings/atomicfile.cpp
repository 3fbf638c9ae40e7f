#include "settings/atomicfile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kMaxLinkHops = 40; // as the kernel allows when it resolves a path

std::string hiddenTempName(const fs::path& target, int attempt) {
    return "." + target.filename().string() + "." + std::to_string(::getpid()) + "." +
           std::to_string(attempt) + ".tmp";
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

int openTemp(const fs::path& target, const TempFileNames& names, fs::path& temp) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    for (int attempt = 0; attempt < names.attempts; ++attempt) {
        temp = folder / names.name(target, attempt);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd >= 0 ? fd : -errno;
        }
    }
    return -EEXIST;
}

} // namespace

const TempFileNames kHiddenTempNames{hiddenTempName, 100};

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

void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

int replaceFile(const fs::path& path, std::string_view content, const TempFileNames& names) {
    const fs::path target = followLinks(path);
    if (const int error = targetWritable(target); error != 0) {
        return error;
    }
    fs::path temp;
    const int fd = openTemp(target, names, temp);
    if (fd < 0) {
        return -fd;
    }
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
    if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temp.c_str());
        return error;
    }
    syncFolder(temp.parent_path());
    return 0;
}

bool writeFileAtomically(const fs::path& path, std::string_view content) {
    return replaceFile(path, content) == 0;
}
