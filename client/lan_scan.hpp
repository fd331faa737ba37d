#pragma once
// The LAN game browser class: a browser session while one is open.
#include <memory>
#include <vector>

#include "binding/classdb.hpp"
#include "binding/object.hpp"
#include "binding/variant.hpp"
#include "net/udp.hpp"

namespace zun {

class LanBrowser;

class LanScan : public zx::RefCounted {
 public:
  static const char* get_class_static() { return "LanScan"; }
  static const char* parent_class_static() { return "RefCounted"; }
  static constexpr bool is_refcounted_static() { return true; }

  LanScan();
  ~LanScan();

  bool start(const zx::PackedStringArray& local_ips);
  void stop();
  bool poll();
  zx::Array games() const;

  std::unique_ptr<LanBrowser> browser;
};

// The strings that read, as a whole, as dotted IPv4 addresses (four numbers 0..255, at most three digits,
// no leading zero), in order; the interface addresses a browser derives its targets from.
std::vector<SocketAddr> parse_local_ips(const zx::PackedStringArray& local_ips);

void register_lan_scan_methods();
void lan_scan_reference(void*);
void lan_scan_unreference(void*);

}  // namespace zun
