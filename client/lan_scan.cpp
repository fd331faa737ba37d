/*
 * Offers LAN game discovery to scripts as a session that can be opened, polled and closed. start
 * builds the session from the machine's interface addresses, poll advances it with the current
 * time, and games copies what it has found into dictionaries. Without an open session, poll
 * returns false and games an empty array.
 */
#include "client/lan_scan.hpp"

#include <array>
#include <optional>

#include "net/lan.hpp"

namespace zun {

namespace {

// Consumes the text from the front, one number per pass; anything left after the fourth number
// rejects it.
std::optional<SocketAddr> dotted_ipv4(std::string_view s) {
  std::array<uint8_t, 4> ip{};
  for (size_t part = 0; part < 4; ++part) {
    if (part > 0) {
      if (s.empty() || s.front() != '.') return std::nullopt;
      s.remove_prefix(1);
    }
    size_t digits = 0;
    uint32_t v = 0;
    // Reads up to four digits so that an overlong number is noticed, while v stays at most 9999
    // and cannot overflow.
    while (digits < s.size() && digits < 4 && s[digits] >= '0' && s[digits] <= '9')
      v = v * 10 + uint32_t(s[digits++] - '0');
    // The digits are still in s here, so front() is the number's first digit: "0" passes, "01"
    // does not.
    if (digits == 0 || digits > 3 || v > 255 || (digits > 1 && s.front() == '0')) return std::nullopt;
    ip[part] = uint8_t(v);
    s.remove_prefix(digits);
  }
  if (!s.empty()) return std::nullopt;
  return SocketAddr::v4(ip[0], ip[1], ip[2], ip[3], 0);
}

}  // namespace

std::vector<SocketAddr> parse_local_ips(const zx::PackedStringArray& local_ips) {
  std::vector<SocketAddr> out;
  for (const zx::String& text : local_ips) {
    const std::string s = text.utf8();
    if (s.size() >= 16) continue;
    if (std::optional<SocketAddr> a = dotted_ipv4(s)) out.push_back(*a);
  }
  return out;
}

LanScan::LanScan() = default;
LanScan::~LanScan() = default;

// A failed open also ends the previous session, because browser is then set to null.
bool LanScan::start(const zx::PackedStringArray& local_ips) {
  std::optional<LanBrowser> opened = LanBrowser::open(parse_local_ips(local_ips), LAN_PORT);
  // The new browser opens before the old one closes.
  browser = opened ? std::make_unique<LanBrowser>(std::move(*opened)) : nullptr;
  return browser != nullptr;
}

void LanScan::stop() { browser.reset(); }

bool LanScan::poll() { return browser && browser->poll(Clock::now()); }

zx::Array LanScan::games() const {
  zx::Array out;
  if (!browser) return out;
  for (const LanGame& g : browser->games()) {
    zx::Dictionary d;
    d["addr"] = zx::String(g.address.to_string());
    d["name"] = zx::String(g.announce.name);
    d["players"] = int64_t(g.announce.players);
    d["max"] = int64_t(g.announce.max_players);
    d["depth"] = int64_t(g.announce.depth);
    d["same_build"] = g.is_compatible();
    out.push_back(d);
  }
  return out;
}

void register_lan_scan_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("start", "local_ips"), &LanScan::start);
  zx::ClassDB::bind_method(zx::D_METHOD("stop"), &LanScan::stop);
  zx::ClassDB::bind_method(zx::D_METHOD("poll"), &LanScan::poll);
  zx::ClassDB::bind_method(zx::D_METHOD("games"), &LanScan::games);
}

// The engine counts a LanScan's references itself; the hooks have nothing to do.
void lan_scan_reference(void*) {}
void lan_scan_unreference(void*) {}

}  // namespace zun
