#include "clirun.h"

#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::vector<char*> argvOf(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    return argv;
}

[[noreturn]] void execCli(std::vector<std::string> args) {
    args.insert(args.begin(), qbSensorProgram());
    std::vector<char*> argv = argvOf(args);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// Reads both pipes until both are closed.
void collect(int outFd, int errFd, CliRun& run) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        ::poll(fds, 2, -1);
        for (pollfd& p : fds) {
            if (p.fd < 0 || p.revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
            if (n <= 0) {
                ::close(p.fd);
                p.fd = -1;
                --open;
            } else {
                (p.fd == outFd ? run.out : run.err).append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
}

} // namespace

std::string qbSensorProgram() {
    return std::string(DIZ_BINARY_DIR) + "/qb-sensor";
}

CliRun runCli(std::vector<std::string> args, const std::function<void()>& inChild) {
    int out[2];
    int err[2];
    EXPECT_EQ(::pipe(out), 0);
    EXPECT_EQ(::pipe(err), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        if (inChild) {
            inChild();
        }
        execCli(std::move(args));
    }
    ::close(out[1]);
    ::close(err[1]);
    CliRun run;
    collect(out[0], err[0], run);
    run.code = waitCli(pid);
    return run;
}

pid_t startCli(std::vector<std::string> args, const std::string& outFile,
               const std::string& errFile) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(err, 2);
        execCli(std::move(args));
    }
    return pid;
}

int waitCli(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> fields(const std::string& csvLine) {
    std::vector<std::string> out;
    std::stringstream in(csvLine);
    for (std::string field; std::getline(in, field, ',');) {
        out.push_back(field);
    }
    if (!csvLine.empty() && csvLine.back() == ',') {
        out.emplace_back();
    }
    return out;
}

std::vector<std::string> programmingSentences(const qbsim::Simulator& sim) {
    std::vector<std::string> out;
    for (const std::string& s : sim.sentences()) {
        if (!s.starts_with("$RV52,*") && !s.starts_with("$RV52,REQ")) {
            out.push_back(s.substr(0, s.find('*') + 1));
        }
    }
    return out;
}

void CliTest::SetUp() {
    fs::create_directories(data_.dataFolder() / "ports");
}

qbsim::Simulator& CliTest::sensor(int port, const qbsim::SensorState& state,
                                  qbsim::Misbehaviour misbehaviour) {
    qbsim::Config config;
    config.state = state;
    config.misbehaviour = misbehaviour;
    config.linkPath = (data_.dataFolder() / "ports" / ("COM" + std::to_string(port))).string();
    sims_.push_back(std::make_unique<qbsim::Simulator>(config));
    sims_.back()->start();
    return *sims_.back();
}
