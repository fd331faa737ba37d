// zun-standin: runs a script against the extension library inside the stand-in engine.
#include "standin/runner.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

namespace {

std::string beside_program(const char* name) {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return name;
  std::string path(buf, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/" + name;
}

// A fresh directory of the run's own, removed when the run ends, so that no script touches the real user
// data of anyone.
class ScratchDir {
 public:
  ScratchDir() {
    std::error_code ec;
    std::string base = std::filesystem::temp_directory_path(ec).string();
    if (ec || base.empty()) base = "/tmp";
    std::string pattern = base + "/zun-standin-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Why a script path cannot be read as a file, or empty when it can. Opening a directory for reading
// succeeds, and reading it then gives nothing, so that case is asked for on its own.
std::string unreadable(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat st {};
  const bool dir = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  ::close(fd);
  return dir ? std::strerror(EISDIR) : std::string();
}

sigset_t stop_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

// Takes SIGINT or SIGTERM on a thread of its own, where removing a directory tree is safe (a signal handler
// could not), removes the run's directory and then ends the process by that same signal. The signals are
// blocked in every other thread.
void remove_on_stop(std::string dir) {
  const sigset_t set = stop_signals();
  int sig = 0;
  while (sigwait(&set, &sig) != 0) {
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::signal(sig, SIG_DFL);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  std::raise(sig);
  std::_Exit(128 + sig);  // only if the signal did not end the process
}

}  // namespace

int main(int argc, char** argv) {
  std::string descriptor = beside_program("zun_client.gdextension");
  std::string script;
  for (int k = 1; k < argc; ++k) {
    std::string arg = argv[k];
    if (arg == "--help" || arg == "-h") {
      std::fputs(standin::k_runner_help, stdout);
      return 0;
    }
    if (arg == "--descriptor" && k + 1 < argc) {
      descriptor = argv[++k];
    } else if (!arg.empty() && arg[0] != '-' && script.empty()) {
      script = arg;
    } else {
      std::fprintf(stderr, "zun-standin: unexpected argument %s (see --help)\n", arg.c_str());
      return 2;
    }
  }
  std::ifstream file;
  if (!script.empty()) {
    std::string why = unreadable(script);
    if (why.empty()) {
      file.open(script);
      if (!file) why = "cannot open it";
    }
    if (!why.empty()) {
      std::fprintf(stderr, "zun-standin: cannot read %s: %s\n", script.c_str(), why.c_str());
      return 2;
    }
  }
  // Blocked before the directory exists, so that no stop can come between its making and its watcher.
  const sigset_t stops = stop_signals();
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  ScratchDir scratch;
  if (scratch.path().empty()) {
    std::fprintf(stderr, "zun-standin: cannot make a temporary user data directory\n");
    return 1;
  }
  std::thread(remove_on_stop, scratch.path()).detach();
  standin::Engine engine;
  engine.set_user_data_dir(scratch.path());
  if (!engine.start(descriptor)) {
    std::fprintf(stderr, "zun-standin: %s\n", engine.load_error().c_str());
    return 1;
  }
  bool failed = false;
  {
    standin::Runner runner(engine, std::cout);
    runner.run(script.empty() ? std::cin : file);
    failed = runner.failed();
  }
  engine.unload();
  return failed ? 1 : 0;
}
