// The extension entry: the one exported function. It links the binding layer to the engine, installs the
// fatal-error handler and lists the load-time records in their fixed order.
#include "client/entry.hpp"

#include "binding/api.hpp"
#include "binding/classdb.hpp"
#include "binding/core.hpp"
#include "client/horde.hpp"
#include "client/lan_scan.hpp"
#include "client/views/registrars.hpp"
#include "sim/core/check.hpp"

namespace zun {
namespace {

void no_constants() {}

// Sim invariants inside a call become fatal errors of that call.
[[noreturn]] void fatal_to_guard(const char* what, SourceLoc loc) {
  zx::fatal(what, loc.file, int(loc.line), loc.function);
}

void horde_block(void (*methods)(), void (*constants)() = no_constants) {
  zx::registry::add_block({"Horde", methods, constants});
}

// The 37 records, in the order the engine must receive them.
void add_records() {
  zx::registry::clear();
  zx::registry::add_class(zx::class_record<Horde>(zx::LEVEL_SCENE, &register_horde_properties));
  horde_block(register_input_methods, register_horde_constants);
  zx::registry::add_method_record("Horde");
  zx::registry::add_virtual_record({"Horde", &horde_virtual_lookup});
  horde_block(register_event_methods);
  horde_block(register_gamble_methods);
  horde_block(register_fishing_methods);
  horde_block(register_weapon_methods);
  zx::registry::add_class(
      zx::class_record<LanScan>(zx::LEVEL_CORE, nullptr, &lan_scan_reference, &lan_scan_unreference));
  zx::registry::add_method_record("LanScan");
  zx::registry::add_block({"LanScan", register_lan_scan_methods, no_constants});
  horde_block(register_town_methods);
  horde_block(register_quest_methods);
  horde_block(register_retire_methods);
  horde_block(register_demo_methods);
  horde_block(register_threat_methods);
  horde_block(register_fx_methods);
  horde_block(register_pet_methods);
  horde_block(register_loot_methods);
  horde_block(register_loot_debug_methods);
  horde_block(register_stat_sheet_methods);
  horde_block(register_loot_action_methods);
  horde_block(register_floor_methods);
  horde_block(register_meter_methods);
  horde_block(register_secret_methods);
  horde_block(register_ui_methods);
  horde_block(register_glyph_methods);
  horde_block(register_character_methods);
  horde_block(register_stats_methods);
  horde_block(register_class_methods);
  horde_block(register_boss_methods, register_boss_constants);
  horde_block(register_hero_methods);
  horde_block(register_boon_methods);
  horde_block(register_evolution_methods);
  horde_block(register_party_methods);
  horde_block(register_objective_methods);
  horde_block(register_objective_debug_methods);
}

// The binding layer's own record, handed to the engine as user data and freed at the core level.
struct LibraryRecord {
  bool alive = true;
};

void initialize(void*, GDExtensionInitializationLevel level) { zx::registry::initialize(int32_t(level)); }

void deinitialize(void* userdata, GDExtensionInitializationLevel level) {
  zx::registry::deinitialize(int32_t(level));
  if (int32_t(level) == zx::LEVEL_CORE) {
    delete static_cast<LibraryRecord*>(userdata);
    set_fatal_handler(nullptr);
    zx::disconnect_engine();
  }
}

}  // namespace
}  // namespace zun

extern "C" __attribute__((visibility("default"))) GDExtensionBool zun_extension_entry(
    GDExtensionInterfaceGetProcAddress p_get_proc_address, GDExtensionClassLibraryPtr p_library,
    GDExtensionInitialization* r_initialization) {
  // Every interface function and value operation the library uses, fetched here; a missing one refuses
  // the library (one error naming it).
  if (!zx::connect_engine(p_get_proc_address, p_library)) return 0;
  if (!r_initialization) {
    zx::print_error("the engine handed the extension no initialisation record");
    zx::disconnect_engine();
    return 0;
  }
  zx::mark_main_thread();
  zun::set_fatal_handler(&zun::fatal_to_guard);
  zun::add_records();
  r_initialization->minimum_initialization_level = GDEXTENSION_INITIALIZATION_SCENE;
  r_initialization->userdata = new zun::LibraryRecord();
  r_initialization->initialize = &zun::initialize;
  r_initialization->deinitialize = &zun::deinitialize;
  return 1;
}
