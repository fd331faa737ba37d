// Gamble views through the stand-in engine: the stand's area, the change key and the stock.
#include "sim/gamble/gamble.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "view_fixture.hpp"

namespace zun {
namespace {

using standin::Value;

class GambleView : public ViewTest {};

TEST_F(GambleView, TheStandsArea) {
  town();
  expect_town_place("gamble_near", {{48, 26}, {51, 27}, {45, 26}}, {{52, 27}, {45, 28}, {44, 26}, {48, 25}});
  // The key and the stock answer on any floor.
  EXPECT_GE(call(node, "gamble_key").i, 0);
  EXPECT_EQ(call(node, "gamble_stock").items.size(), 3u);
}

TEST_F(GambleView, KeyBits) {
  World& w = town();
  w.loot.stock_counter = 7;
  w.deepest[0] = 3;
  w.gamble.players[0] = {7, 0b010};
  EXPECT_EQ(call(node, "gamble_key").i, int64_t{7} << 8 | 2 | int64_t{3} << 40);
  // A purchase from an older stock counts for nothing; the stored bits stay as they are.
  w.loot.stock_counter = 8;
  EXPECT_EQ(call(node, "gamble_key").i, int64_t{8} << 8 | int64_t{3} << 40);
  EXPECT_EQ(w.gamble.players[0].sold, 0b010);
  // The deepest floor's bits above 23 fall off the word.
  w.loot.stock_counter = 0xFFFFFFFFu;
  w.deepest[0] = 0x01800001u;
  w.gamble.players[0] = {0xFFFFFFFFu, 0b101};
  EXPECT_EQ(call(node, "gamble_key").i, int64_t(uint64_t{0xFFFFFFFF} << 8 | 5 | uint64_t{0x800001} << 40));
}

TEST_F(GambleView, StockShowsBoughtOffersInFull) {
  World& w = town();
  const char* slots[] = {"Weapon", "Head", "Chest", "Hands", "Feet", "Ring", "Amulet", "Relic"};
  struct Case {
    uint32_t deepest;
    int64_t prices[3];
  } cases[] = {
      {0, {117, 90, 345}},     // levels 1, 1 and 8, the lowest jewellery base
      {50, {2028, 1560, 1794}},
  };
  for (const Case& c : cases) {
    w.deepest[0] = c.deepest;
    w.gamble.players[0] = {w.loot.stock_counter, 0b010};
    const GambleStock stock = gamble_stock(w, 0);
    const Value r = call(node, "gamble_stock");
    ASSERT_EQ(r.items.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
      const Value& d = r.items[k];
      const bool bought = k == 1;
      const std::vector<std::string> want =
          bought ? std::vector<std::string>{"base", "slot", "price", "bought", "card"}
                 : std::vector<std::string>{"base", "slot", "price", "bought"};
      EXPECT_EQ(keys(d), want);
      const ItemBase& base = kItemBaseTable[stock.offers[k].item.base_index()];
      EXPECT_EQ(d.find("base")->s, base.name);
      EXPECT_EQ(d.find("slot")->s, slots[base.slot]);
      EXPECT_TRUE(gamble_category_fits(uint8_t(k), base.slot));
      EXPECT_EQ(d.find("price")->i, c.prices[k]) << k;
      EXPECT_EQ(d.find("bought")->b, bought);
    }
  }
  // Another stock: nothing bought.
  w.loot.stock_counter += 1;
  for (const Value& d : call(node, "gamble_stock").items) EXPECT_FALSE(d.find("bought")->b);
}

// Over many stocks: each offer's base is of its category's gear slots (weapon; head, chest, hands or feet;
// ring or amulet, never a relic), and its price follows from the level alone: at deepest floor 20 every
// category's level is 20, so (30 x 20 + 60) x 130, 100 and 115 / 100.
TEST_F(GambleView, OfferBasesAndPricesFollowTheCategory) {
  World& w = town();
  w.deepest[0] = 20;
  const std::set<std::string> fits[3] = {{"Weapon"}, {"Head", "Chest", "Hands", "Feet"}, {"Ring", "Amulet"}};
  const int64_t prices[3] = {858, 660, 759};
  const char* slots[] = {"Weapon", "Head", "Chest", "Hands", "Feet", "Ring", "Amulet", "Relic"};
  std::set<std::string> seen[3];
  for (uint32_t counter = 0; counter < 60; ++counter) {
    w.loot.stock_counter = counter;
    const Value r = call(node, "gamble_stock");
    ASSERT_EQ(r.items.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
      const std::string base = r.items[k].find("base")->s;
      const std::string slot = r.items[k].find("slot")->s;
      EXPECT_TRUE(fits[k].count(slot)) << counter << " " << k << " " << slot;
      const auto row = std::find_if(std::begin(kItemBaseTable), std::end(kItemBaseTable),
                                    [&](const ItemBase& b) { return base == b.name; });
      ASSERT_NE(row, std::end(kItemBaseTable)) << base;
      EXPECT_EQ(slot, slots[row->slot]) << base;
      EXPECT_EQ(r.items[k].find("price")->i, prices[k]) << counter << " " << k;
      seen[k].insert(slot);
    }
  }
  EXPECT_GT(seen[1].size(), 1u);  // the stocks do differ
  EXPECT_GT(seen[2].size(), 1u);
}

TEST_F(GambleView, WithoutAGame) {
  node = idle();
  EXPECT_EQ(call(node, "gamble_key").i, -1);
  EXPECT_FALSE(call(node, "gamble_near").b);
  EXPECT_TRUE(call(node, "gamble_stock").items.empty());
}

}  // namespace
}  // namespace zun
