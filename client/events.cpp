#include "client/events.hpp"

namespace zun {

void derive_ui_events(Horde&) {}

namespace {

zx::Array take_events(Horde& h) {
  zx::Array out;
  for (const UiEvent& e : h.events) {
    zx::Dictionary d;
    d["kind"] = e.kind;
    d["slot"] = e.slot;
    d["value"] = e.value;
    out.push_back(d);
  }
  h.events.clear();
  return out;
}

}  // namespace

void register_event_methods() { zx::ClassDB::bind_method(zx::D_METHOD("take_events"), &take_events); }

}  // namespace zun
