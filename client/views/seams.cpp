#include "client/views/registrars.hpp"

// Seam: the view modules replace these as they are built.
namespace zun {

void register_floor_methods() {}
void register_meter_methods() {}
void register_secret_methods() {}
void register_ui_methods() {}
void register_stats_methods() {}
void register_boss_methods() {}
void register_party_methods() {}
void register_objective_methods() {}
void register_objective_debug_methods() {}
void register_boss_constants() {}

}  // namespace zun
