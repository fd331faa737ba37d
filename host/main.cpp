/*
 * Passes the command line, program name included, to run_host.
 */
#include <string>
#include <vector>

#include "host/host.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  return zun::run_host(args);
}
