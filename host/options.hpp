#pragma once
// The host's command line: each option is looked up on its own; a missing or bad value is the default.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zun {

// An unsigned decimal with an optional leading '+', fitting `max`; nothing otherwise.
std::optional<uint64_t> parse_unsigned(const std::string& text, uint64_t max);

// The value after the first argument equal to `name` (the program name is scanned too).
std::optional<std::string> arg_value(const std::vector<std::string>& args, const std::string& name);
uint64_t arg_u64(const std::vector<std::string>& args, const std::string& name, uint64_t def);
uint32_t arg_u32(const std::vector<std::string>& args, const std::string& name, uint32_t def);
uint16_t arg_u16(const std::vector<std::string>& args, const std::string& name, uint16_t def);
uint8_t arg_u8(const std::vector<std::string>& args, const std::string& name, uint8_t def);
bool arg_flag(const std::vector<std::string>& args, const std::string& name);

struct HostOptions {
  uint16_t port = 7777;
  std::string bind = "0.0.0.0";
  uint64_t mobs = 3000;
  uint64_t seed = 1;
  uint32_t start_depth = 0;
  uint8_t debug_boons = 0;
  uint8_t debug_loot = 0;
  uint64_t seconds = 0;
};

HostOptions read_host_options(const std::vector<std::string>& args);

// Why the host must not start with these options, or nothing. A world larger than its own clients accept
// would refuse every player, so the monster count is bounded by what a client takes.
std::optional<std::string> host_options_error(const HostOptions& o);

}  // namespace zun
