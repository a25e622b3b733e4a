/*
 * Runs PulseAudio and parec as child processes and keeps what parec records, with timestamps, for
 * tests to examine. TChildProcess does the forking, redirecting, polling and reaping for both
 * programs. TPulseServer::Start polls its child and then the socket until one of them settles the
 * outcome. TMonitorRecorder hands the child's pipe to a reader thread, which appends bytes and
 * arrival times under Mutex while the test waits on Arrived. Start the server before the recorder,
 * which needs its monitor to deliver frames.
 */
#include "SoundServer.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

void CloseIfOpen(int& Fd) {
    if (Fd >= 0) ::close(Fd);
    Fd = -1;
}

// True once something listens on the socket at Path.
bool Answers(const fs::path& Path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = Path.string();
    // The comparison keeps room for the terminating null: where sun_path holds 108 bytes, as on
    // Linux, 107 characters is the longest path accepted.
    if (path.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

std::string ReadText(const fs::path& Path) {
    std::ifstream in(Path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

bool TChildProcess::Start(const std::vector<std::string>& Args, const fs::path& ErrorLog,
                          bool PipeOutput) {
    // One object holds one process, so a child still running from an earlier Start is ended and
    // reaped first.
    Stop();
    // Built before the fork: the child may only make async-signal-safe calls until exec.
    std::vector<char*> argv;
    for (const std::string& arg : Args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    int error = ::open(ErrorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    int pipeFds[2] = {-1, -1};
    // A failed step leaves its descriptors at -1 and skips the fork, so pid becomes -1 and the
    // cleanup below serves every failure alike.
    const bool ready =
        error >= 0 && input >= 0 && (!PipeOutput || ::pipe2(pipeFds, O_CLOEXEC) == 0);
    const pid_t parent = ::getpid();
    const pid_t pid = ready ? ::fork() : -1;
    if (pid == 0) {
        // Gone with this process even when it crashes, so no server outlives a test.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died between fork and prctl, its death signal will never come. The changed
        // parent pid reveals that, so the child leaves by itself.
        if (::getppid() != parent) ::_exit(127);
        ::dup2(input, STDIN_FILENO);
        ::dup2(error, STDERR_FILENO);
        // The copies made by dup2 lack the close-on-exec flag, so the standard streams survive
        // exec while the original descriptors close.
        if (PipeOutput) ::dup2(pipeFds[1], STDOUT_FILENO);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    CloseIfOpen(error);
    CloseIfOpen(input);
    // The parent must drop its copy of the writing end, or a reader would never see end of file
    // after the child exits.
    CloseIfOpen(pipeFds[1]);
    if (pid < 0) {
        CloseIfOpen(pipeFds[0]);
        return false;
    }
    Child = pid;
    Output = pipeFds[0];
    Code = -1;
    return true;
}

// Ownership moves to the caller: Output becomes -1, so Stop and Kill no longer close the
// descriptor.
int TChildProcess::TakeOutput() {
    return std::exchange(Output, -1);
}

bool TChildProcess::Running() {
    if (Child < 0) return false;
    int status = 0;
    if (::waitpid(Child, &status, WNOHANG) != Child) return true;
    // An exit with status 127 gives 127; an end by SIGKILL, signal 9, gives 128 + 9 = 137.
    Code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    Child = -1;
    return false;
}

void TChildProcess::Stop(std::chrono::milliseconds Grace) {
    CloseIfOpen(Output);
    if (Child < 0) return;
    ::kill(Child, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + Grace;
    // Running reaps the child as soon as it has ended, and is asked at least once even when Grace
    // is zero.
    while (Running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Returns at once if the loop already reaped the child, since Child is then -1.
    Kill(SIGKILL);
}

void TChildProcess::Kill(int Signal) {
    CloseIfOpen(Output);
    if (Child < 0) return;
    ::kill(Child, Signal);
    int status = 0;
    // A signal caught by this process can interrupt the wait, so it is repeated. The status is
    // dropped and Code stays as it was.
    while (::waitpid(Child, &status, 0) < 0 && errno == EINTR) {
    }
    Child = -1;
}

bool TPulseServer::Start(uint32_t Rate, uint16_t Channels, std::chrono::milliseconds Timeout,
                         std::string& Why) {
    const std::string format =
        " rate=" + std::to_string(Rate) + " format=s16le channels=" + std::to_string(Channels);
    // No default script (-n): the sink and the socket are all it has. The sink is loaded
    // first, so it is there once the socket answers. It never rewinds: a rewind replays what
    // its monitor has already recorded, and the monitor would miss a new stream's opening.
    const std::vector<std::string> args = {
        "pulseaudio",
        "-n",
        "--daemonize=no",
        "--exit-idle-time=-1",
        "--disallow-exit",
        "--use-pid-file=no",
        "--no-cpu-limit",
        "--log-target=stderr",
        "-L",
        std::string("module-null-sink norewinds=1 sink_name=") + SinkName + format,
        "-L",
        "module-native-protocol-unix auth-anonymous=1 socket=" + SocketIn(Dir).string(),
    };
    // Dir must already exist, because opening the log creates the file but no folders.
    if (!Daemon.Start(args, Dir / "pulseaudio.log", false)) {
        Why = "no process could be made for pulseaudio";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + Timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        // Asked before ExitCode, because Running is what collects the status; this also ends the
        // wait early when the daemon has died.
        if (!Daemon.Running()) {
            Why = Daemon.ExitCode() == 127 ? "pulseaudio could not be run (is it installed?)"
                                           : "pulseaudio ended while starting; its log:\n" + Log();
            return false;
        }
        if (Answers(SocketIn(Dir))) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Daemon.Stop();
    Why = "pulseaudio did not answer on its socket in time; its log:\n" + Log();
    return false;
}

std::string TPulseServer::Log() const {
    return ReadText(Dir / "pulseaudio.log");
}

bool TMonitorRecorder::Start(const std::string& Server, const fs::path& ErrorLog,
                             std::chrono::milliseconds Timeout, std::string& Why) {
    const std::vector<std::string> args = {
        "parec",
        "--server=" + Server,
        std::string("--device=") + TPulseServer::MonitorName,
        "--format=s16le",
        "--rate=" + std::to_string(Rate),
        "--channels=" + std::to_string(Channels),
        "--raw",
        // Small pieces, so their arrival times tell when the sink played them.
        "--latency-msec=10",
    };
    if (!Recorder.Start(args, ErrorLog, true)) {
        Why = "no process could be made for parec";
        return false;
    }
    // The thread gets sole ownership of the descriptor and closes it in ReadLoop. Left in
    // Recorder, it would be closed by Stop while a read might be in progress.
    Reader = std::thread([this, fd = Recorder.TakeOutput()] { ReadLoop(fd); });
    if (WaitForFrames(1, Timeout)) return true;
    Stop();
    Why = "parec recorded nothing; its errors:\n" + ReadText(ErrorLog);
    return false;
}

void TMonitorRecorder::ReadLoop(int Fd) {
    std::vector<uint8_t> piece(16384);
    for (;;) {
        const ssize_t got = ::read(Fd, piece.data(), piece.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        // Taken before locking, so time spent waiting for Mutex does not make the piece look later
        // than it was.
        const auto now = TClock::now();
        std::lock_guard lock(Mutex);
        Bytes.insert(Bytes.end(), piece.begin(), piece.begin() + got);
        // The count includes this piece and only whole frames: 10 bytes of 16-bit stereo count as
        // 2 frames, and the remaining 2 bytes count once their frame is complete.
        Arrivals.push_back({now, FramesLocked()});
        Arrived.notify_all();
    }
    ::close(Fd);
    std::lock_guard lock(Mutex);
    // Set on end of file and on a read error alike, so waiters wake now instead of sitting out
    // their timeout.
    Ended = true;
    Arrived.notify_all();
}

bool TMonitorRecorder::WaitForFrames(size_t Frames, std::chrono::milliseconds Timeout) {
    std::unique_lock lock(Mutex);
    Arrived.wait_for(lock, Timeout, [&] { return FramesLocked() >= Frames || Ended; });
    // Counted again because the wait also finishes on Ended or timeout, when too few frames may
    // have come.
    return FramesLocked() >= Frames;
}

void TMonitorRecorder::Stop() {
    // Must precede the join: the reader leaves its loop when the child's end closes the pipe,
    // after draining what was still in it.
    Recorder.Stop();
    if (Reader.joinable()) Reader.join();
}

std::vector<int16_t> ToSamples(const std::vector<uint8_t>& Bytes) {
    // The division drops an odd last byte: 5 bytes give 2 samples.
    std::vector<int16_t> samples(Bytes.size() / 2);
    std::memcpy(samples.data(), Bytes.data(), samples.size() * 2);
    return samples;
}

std::vector<int16_t> TMonitorRecorder::Samples() const {
    std::lock_guard lock(Mutex);
    return ToSamples(Bytes);
}

TMonitorRecorder::TClock::time_point TMonitorRecorder::FrameZeroTime() const {
    std::lock_guard lock(Mutex);
    auto earliest = TClock::time_point::max();
    for (const TArrival& arrival : Arrivals) {
        // Example at 44100 Hz: 441 frames by 100 ms put frame 0 at 90 ms, and 882 frames by 105 ms
        // put it at 85 ms, so 85 ms wins. With no arrivals the result stays at the maximum time.
        const std::chrono::duration<double> played(static_cast<double>(arrival.FramesSoFar) / Rate);
        earliest =
            std::min(earliest, arrival.When - std::chrono::duration_cast<TClock::duration>(played));
    }
    return earliest;
}

TMonitorRecorder::TClock::time_point TMonitorRecorder::ArrivalOf(size_t Frame) const {
    std::lock_guard lock(Mutex);
    // Frames count from zero, hence the strict comparison: with running counts of 100 and 250,
    // frame 99 is in the first piece and frame 100 in the second.
    const auto found = std::find_if(Arrivals.begin(), Arrivals.end(),
                                    [&](const TArrival& A) { return A.FramesSoFar > Frame; });
    return found == Arrivals.end() ? TClock::time_point::max() : found->When;
}
