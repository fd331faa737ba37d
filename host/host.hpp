#pragma once
#include <string>
#include <vector>

namespace zun {

// The whole program: options, bind, LAN, the paced loop and, for a timed run, the summary. Returns the
// exit status.
int run_host(const std::vector<std::string>& args);

}  // namespace zun
