#pragma once
// The client's persistent reconnect token, kept as hexadecimal text in the engine's user data directory.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zun {

// A process-wide value from the wall clock and the process id, fixed at first use.
uint64_t process_seed();
// The token text's value: optional "+", then hexadecimal digits that fit 64 bits, surrounded by white
// space; nothing else.
std::optional<uint64_t> parse_net_token(std::string_view text);
// The token file in `dir`; none without a directory (an empty text would name the filesystem root).
std::optional<std::string> net_token_path(const std::string& dir);
// Reads the token from `dir`/net_token; when missing, unreadable or malformed makes one (the process seed
// with bit 0 set) and writes it there as 16 lowercase digits, readable by its owner only (a failed write
// is ignored). Without a directory the made token is used and nothing is written.
uint64_t read_or_make_net_token(const std::string& dir);
// The same in the engine's user data directory.
uint64_t read_or_make_net_token();

}  // namespace zun
