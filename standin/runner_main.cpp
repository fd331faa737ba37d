// zun-standin: runs a script against the extension library inside the stand-in engine.
#include "standin/runner.hpp"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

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
    file.open(script);
    if (!file) {
      std::fprintf(stderr, "zun-standin: cannot read %s\n", script.c_str());
      return 2;
    }
  }
  ScratchDir scratch;
  if (scratch.path().empty()) {
    std::fprintf(stderr, "zun-standin: cannot make a temporary user data directory\n");
    return 1;
  }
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
