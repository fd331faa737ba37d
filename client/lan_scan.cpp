#include "client/lan_scan.hpp"

#include "net/lan.hpp"

namespace zun {

LanScan::LanScan() = default;
LanScan::~LanScan() = default;

bool LanScan::start(const zx::PackedStringArray&) { return false; }
void LanScan::stop() { browser.reset(); }
bool LanScan::poll() { return false; }
zx::Array LanScan::games() const { return zx::Array(); }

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
