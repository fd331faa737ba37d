/*
 * Reads the host's options from the argument list and checks them. Every typed lookup finds the
 * text after an option's name and parses it against the limit of its type, falling back to the
 * given default. Unknown arguments are not reported. The one check that can refuse to start is the
 * monster count.
 */
#include "host/options.hpp"

#include <algorithm>

#include "net/client.hpp"

namespace zun {

std::optional<uint64_t> parse_unsigned(const std::string& text, uint64_t max) {
  size_t i = 0;
  if (i < text.size() && text[i] == '+') ++i;
  // Catches both an empty text and a lone '+', which hold no digit.
  if (i == text.size()) return std::nullopt;
  uint64_t v = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, so v cannot overflow. With max 255 and v 25, the digit 5 passes
    // since (255 - 5) / 10 is 25, while the digit 6 fails since (255 - 6) / 10 is 24.
    if (v > (max - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

std::optional<std::string> arg_value(const std::vector<std::string>& args, const std::string& name) {
  const auto it = std::find(args.begin(), args.end(), name);
  // A name that is the last argument has no value to read.
  if (it == args.end() || it + 1 == args.end()) return std::nullopt;
  return *(it + 1);
}

uint64_t arg_u64(const std::vector<std::string>& args, const std::string& name, uint64_t def) {
  const auto v = arg_value(args, name);
  if (!v) return def;
  return parse_unsigned(*v, UINT64_MAX).value_or(def);
}
uint32_t arg_u32(const std::vector<std::string>& args, const std::string& name, uint32_t def) {
  const auto v = arg_value(args, name);
  if (!v) return def;
  // The parse limit matches the result type, so a value too large gives the default and the cast
  // never cuts bits off.
  return static_cast<uint32_t>(parse_unsigned(*v, UINT32_MAX).value_or(def));
}
uint16_t arg_u16(const std::vector<std::string>& args, const std::string& name, uint16_t def) {
  const auto v = arg_value(args, name);
  if (!v) return def;
  return static_cast<uint16_t>(parse_unsigned(*v, UINT16_MAX).value_or(def));
}
uint8_t arg_u8(const std::vector<std::string>& args, const std::string& name, uint8_t def) {
  const auto v = arg_value(args, name);
  if (!v) return def;
  return static_cast<uint8_t>(parse_unsigned(*v, UINT8_MAX).value_or(def));
}
bool arg_flag(const std::vector<std::string>& args, const std::string& name) {
  return std::find(args.begin(), args.end(), name) != args.end();
}

HostOptions read_host_options(const std::vector<std::string>& args) {
  HostOptions o;
  o.port = arg_u16(args, "--port", 7777);
  o.bind = arg_value(args, "--bind").value_or("0.0.0.0");
  o.mobs = arg_u64(args, "--mobs", 3000);
  o.seed = arg_u64(args, "--seed", 1);
  o.start_depth = arg_u32(args, "--start-depth", 0);
  o.debug_boons = arg_u8(args, "--debug-boons", 0);
  o.debug_loot = arg_u8(args, "--debug-loot", 0);
  o.seconds = arg_u64(args, "--seconds", 0);
  return o;
}

std::optional<std::string> host_options_error(const HostOptions& o) {
  // A count equal to the limit is still accepted.
  if (o.mobs > kMaxWelcomeMobs)
    return "--mobs " + std::to_string(o.mobs) + " is more than the " + std::to_string(kMaxWelcomeMobs) +
           " monsters a client accepts";
  return std::nullopt;
}

}  // namespace zun
