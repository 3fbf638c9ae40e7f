#include "benchsupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace bench {

double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

namespace {

double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto toSeconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
}

} // namespace

double threadCpuSeconds() {
    return cpuSeconds(RUSAGE_THREAD);
}

double processCpuSeconds() {
    return cpuSeconds(RUSAGE_SELF);
}

double monotonicSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

DataFolder::DataFolder() {
    std::random_device rd;
    for (;;) {
        fs::path p = fs::temp_directory_path() / ("diz-bench-" + std::to_string(rd()));
        if (fs::create_directory(p)) {
            home_ = p;
            break;
        }
    }
    fs::create_directories(dataFolder() / "ports");
    setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
    // The single-instance lock and socket go to a private run-time folder too.
    const fs::path runtime = home_ / "run";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

DataFolder::~DataFolder() {
    std::error_code ec;
    fs::remove_all(home_, ec);
}

fs::path DataFolder::dataFolder() const {
    return home_ / "Tervik" / "DI Zavuverovera";
}

fs::path DataFolder::portLink(int port) const {
    return dataFolder() / "ports" / ("COM" + std::to_string(port));
}

void DataFolder::writeSetup(int port, const std::string& profileWord) const {
    std::ofstream out(dataFolder() / "rv52_cfg.ini", std::ios::binary | std::ios::trunc);
    out << "UKB\nCOM" << port << '\n' << profileWord << '\n';
}

void WireMeter::attach(qbsim::Config& config) {
    config.trace = [this](const std::string& line) { onTrace(line); };
}

void WireMeter::onTrace(const std::string& line) {
    static const bool show = std::getenv("BENCH_TRACE") != nullptr;
    if (show) {
        std::fprintf(stderr, "    sensor: %s\n", line.c_str());
    }
    // "sent: <answer up to its carriage return>"; the line end is two bytes more.
    static constexpr std::string_view kSent = "sent: ";
    if (line.starts_with(kSent)) {
        const std::lock_guard lock(mutex_);
        answerBytes_ += line.size() - kSent.size() + 2;
        ++answers_;
    }
}

WireMeter::Snapshot WireMeter::snapshot(const qbsim::Simulator& sim) const {
    const qbsim::Counters c = sim.counters();
    const std::lock_guard lock(mutex_);
    return {c.bytesReceived, answerBytes_, answers_, c.keepAlivesAnswered};
}

double WireMeter::floorSeconds(const Snapshot& from, const Snapshot& to,
                               const qbsim::Timing& timing) {
    const double byteTime = std::chrono::duration<double>(timing.byteTime).count();
    const double answerDelay = std::chrono::duration<double>(timing.answerDelay).count();
    const int keepAlives = to.keepAlives - from.keepAlives;
    const double bytes = static_cast<double>(to.bytesIn - from.bytesIn) +
                         static_cast<double>(to.answerBytes - from.answerBytes) + 2.0 * keepAlives;
    const int pauses = to.answers - from.answers + keepAlives;
    return bytes * byteTime + pauses * answerDelay;
}

std::string WireMeter::describe(const Snapshot& from, const Snapshot& to) {
    return std::to_string(to.bytesIn - from.bytesIn) + " bytes sent (echoed), " +
           std::to_string(to.answerBytes - from.answerBytes) + " answer bytes in " +
           std::to_string(to.answers - from.answers) + " answers, " +
           std::to_string(to.keepAlives - from.keepAlives) + " keep-alive answers";
}

void printRow(const std::string& benchmark, const std::string& measured,
              const std::string& floorOrTarget, const std::string& ratio,
              const std::string& verdictText) {
    std::printf("ROW\t%s\t%s\t%s\t%s\t%s\n", benchmark.c_str(), measured.c_str(),
                floorOrTarget.c_str(), ratio.c_str(), verdictText.c_str());
    std::fflush(stdout);
}

namespace {

std::string formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

std::string seconds(double s) {
    return formatted("%.3f s", s);
}

std::string milliseconds(double s) {
    return formatted("%.1f ms", s * 1000.0);
}

std::string percent(double fraction) {
    return formatted("%.2f %%", fraction * 100.0);
}

std::string ratioText(double r) {
    return formatted("%.3f", r);
}

std::string verdict(bool pass) {
    return pass ? "PASS" : "FAIL";
}

void detail(const std::string& line) {
    std::fprintf(stderr, "  %s\n", line.c_str());
}

} // namespace bench
