#pragma once
// The method registrars of the view modules, one per registration group, run in block order when the
// node's class is registered; the boss view also registers its constants.

namespace zun {

void register_gamble_methods();
void register_fishing_methods();
void register_weapon_methods();
void register_town_methods();
void register_quest_methods();
void register_retire_methods();
void register_demo_methods();
void register_threat_methods();
void register_fx_methods();
void register_pet_methods();
void register_loot_methods();
void register_loot_debug_methods();
void register_stat_sheet_methods();
void register_loot_action_methods();
void register_floor_methods();
void register_meter_methods();
void register_secret_methods();
void register_ui_methods();
void register_glyph_methods();
void register_character_methods();
void register_stats_methods();
void register_class_methods();
void register_boss_methods();
void register_boss_constants();
void register_hero_methods();
void register_boon_methods();
void register_evolution_methods();
void register_party_methods();
void register_objective_methods();
void register_objective_debug_methods();

}  // namespace zun
