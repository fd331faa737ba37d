// Plays scripted games and prints the state digest every 30 ticks, a closing line per game and the
// simulation fingerprint. Builds that agree print the same text.
//   game_runner [--ticks N] [--mobs N] [--no-fingerprint] [SCRIPT...]   SCRIPT: floor, town, field (all)
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "sim/codec/snapshot.hpp"
#include "sim/fingerprint/fingerprint.hpp"
#include "tools/game_script.hpp"

namespace {

using namespace zun;
using namespace zun::tools;

// Arguments are all parsed before the first game starts, so a bad one prints the usage text and no
// digest. Each chosen script then gets a fresh ScriptRun, which play() ticks to the end while
// counting events from the world's state between ticks.
int usage() {
  std::fprintf(stderr, "usage: game_runner [--ticks N] [--mobs N] [--no-fingerprint] [floor|town|field...]\n");
  return 2;
}

// The whole string must be a number: "12x" stops at the x and gives nullopt, as does an empty
// string, where strtoull consumes nothing.
std::optional<uint64_t> number(const char* s) {
  char* end = nullptr;
  const unsigned long long v = std::strtoull(s, &end, 10);
  if (end == s || *end != '\0') return std::nullopt;
  return v;
}

void play(Script script) {
  ScriptRun run(script);
  World& w = run.world();
  uint64_t floors = 0, downs = 0;
  uint32_t last_floor = w.floor;
  std::array<bool, kPlayers> was_down{};
  while (run.ticks_done() < script.ticks) {
    run.tick();
    if (w.floor != last_floor) ++floors;
    last_floor = w.floor;
    for (size_t p = 0; p < kPlayers; ++p) {
      const bool down = w.players[p].present && w.players[p].downed;
      // Counts only the step from up to down, so a player lying downed for 40 ticks adds 1. One
      // who leaves while downed reads as up.
      downs += down && !was_down[p];
      was_down[p] = down;
    }
    if (run.ticks_done() % 30 == 0)
      std::printf("%.*s %6u %016" PRIx64 "\n", static_cast<int>(script.name.size()), script.name.data(), w.tick,
                  state_digest(w));
  }
  uint64_t player_kills = 0;
  for (const PlayerSlot& s : w.players) player_kills += s.kills;
  std::printf("%.*s end tick=%u floor=%u floor_changes=%" PRIu64 " kills=%" PRIu64 " player_kills=%" PRIu64
              " downs=%" PRIu64 " wipes=%u alive=%" PRIu64 " digest=%016" PRIx64 "\n",
              static_cast<int>(script.name.size()), script.name.data(), w.tick, w.floor, floors, w.kill_count,
              player_kills, downs, w.wipes, alive_mob_count(w), state_digest(w));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<uint64_t> ticks, mobs;
  bool fingerprint = true;
  std::vector<Script> chosen;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // A flag given last, without its value, falls through to the script names, matches none and
    // ends in usage.
    if ((a == "--ticks" || a == "--mobs") && i + 1 < argc) {
      const auto v = number(argv[++i]);
      // Ticks are later narrowed to 32 bits, where 4294967296 would turn into 0, so larger values
      // are refused here.
      if (!v || (a == "--ticks" && *v > UINT32_MAX)) return usage();
      (a == "--ticks" ? ticks : mobs) = v;
    } else if (a == "--no-fingerprint") {
      fingerprint = false;
    } else if (a == "all") {
      chosen.insert(chosen.end(), kScripts.begin(), kScripts.end());
    } else {
      bool found = false;
      for (const Script& s : kScripts)
        if (s.name == a) {
          chosen.push_back(s);
          found = true;
        }
      if (!found) return usage();
    }
  }
  if (chosen.empty()) chosen.assign(kScripts.begin(), kScripts.end());
  // Works on a copy, and the overrides must precede play(), because ScriptRun creates its world
  // from the config.
  for (Script s : chosen) {
    if (ticks) s.ticks = static_cast<uint32_t>(*ticks);
    if (mobs) s.config.mob_count = *mobs;
    play(s);
  }
  if (fingerprint) std::printf("fingerprint %016" PRIx64 "\n", sim_fingerprint());
  return 0;
}
