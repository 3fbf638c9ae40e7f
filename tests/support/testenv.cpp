/*
 * Plumbing for the test fixtures: temporary folders, a private XDG_CONFIG_HOME, a popup responder,
 * file reading and writing, and running code as an unprivileged user. TempDataFolder builds its
 * TempDir before its constructor body points the variable at it. Its destructor restores or unsets
 * the variable before that folder is removed. asUnprivilegedUser forks only under root and carries
 * the child's answer back through a pipe.
 */
#include "testenv.h"

#include "reporting/popups.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::random_device rd;
    // A name that already exists makes create_directory return false, so another random name is
    // tried.
    for (;;) {
        fs::path p = fs::temp_directory_path() / ("diz-test-" + std::to_string(rd()));
        if (fs::create_directory(p)) {
            path_ = p;
            break;
        }
    }
}

// Owner permissions are added back first so that folders a test made unreadable or unwritable can
// still be walked and removed; the error_code overloads ignore failures instead of throwing them.
TempDir::~TempDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto& entry : fs::recursive_directory_iterator(path_, ec)) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
}

TempDataFolder::TempDataFolder() {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
        previous_ = old;
        hadPrevious_ = true;
    }
    setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
}

TempDataFolder::~TempDataFolder() {
    if (hadPrevious_) {
        setenv("XDG_CONFIG_HOME", previous_.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}

fs::path TempDataFolder::dataFolder() const {
    return dir_.path() / "Tervik" / "DI Zavuverovera";
}

PopupRecorder::PopupRecorder() {
    ClearRecordedPopups();
    // Each popup is answered with 1 at once, so no dialog waits for a user.
    SetPopupResponder([](const RecordedPopup&) { return 1; });
}

PopupRecorder::~PopupRecorder() {
    SetPopupResponder({});
}

std::vector<PopupRecorder::Popup> PopupRecorder::popups() const {
    std::vector<Popup> out;
    for (const auto& p : RecordedPopups()) {
        out.push_back({p.title, p.text});
    }
    return out;
}

void PopupRecorder::clear() {
    ClearRecordedPopups();
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

namespace {

constexpr uid_t kNobody = 65534;

} // namespace

unsigned unprivilegedUid() {
    return ::geteuid() == 0 ? kNobody : ::geteuid();
}

std::string asUnprivilegedUser(const std::function<std::string()>& run) {
    if (::geteuid() != 0) {
        return run();
    }
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return "pipe failed";
    }
    const pid_t child = ::fork();
    if (child < 0) {
        return "fork failed";
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string answer;
        // The supplementary groups and the group are dropped before the user, since once setuid
        // has taken root away they can no longer be changed; the euid check catches a drop that
        // reported success but left root.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 ||
            ::geteuid() == 0) {
            answer = "could not give up root";
        } else {
            answer = run();
        }
        // write may take only part of the text, so the loop carries on from where it stopped.
        for (std::size_t done = 0; done < answer.size();) {
            const ssize_t n = ::write(pipeFds[1], answer.data() + done, answer.size() - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string answer;
    char buffer[512];
    // read returns 0 once the child has exited and no write end stays open, which ends the loop.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "the unprivileged child did not end normally";
    }
    return answer;
}

std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}
