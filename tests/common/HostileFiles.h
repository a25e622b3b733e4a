#pragma once
// Files of our own that are not files: a link to /dev/zero, a named pipe and a folder under
// the names a journal or a project takes; and the writer that frees a reader a pipe blocked.
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Opens a named pipe at Path for writing after a while, which frees a reader blocked in open()
// or read() on it; whether it had to. Nothing for anything else at Path.
class TPipeRescue {
public:
    explicit TPipeRescue(std::string Path)
        : Worker([this, Path] {
              const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
              while (!Done && std::chrono::steady_clock::now() < deadline)
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              struct stat st {};
              if (Done || ::lstat(Path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) return;
              // Succeeds only while a reader waits on the pipe.
              const int fd = ::open(Path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
              if (fd < 0) return;
              Rescued = true;
              ::close(fd);
          }) {}
    ~TPipeRescue() {
        Done = true;
        Worker.join();
    }
    std::atomic<bool> Done{false};
    std::atomic<bool> Rescued{false};

private:
    std::thread Worker;
};

// A link to /dev/zero, a named pipe and a folder in Folder, named zero, pipe and folder with
// Suffix.
inline std::vector<std::string> HostileFiles(const std::string& Folder, const std::string& Suffix) {
    std::filesystem::create_directories(Folder);
    const std::string zero = Folder + "/zero" + Suffix, pipe = Folder + "/pipe" + Suffix,
                      folder = Folder + "/folder" + Suffix;
    std::filesystem::create_symlink("/dev/zero", zero);
    EXPECT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_directory(folder);
    return {zero, pipe, folder};
}
