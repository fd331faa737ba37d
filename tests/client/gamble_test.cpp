// Gamble views through the stand-in engine: the stand's area, the change key and the stock.
#include <gtest/gtest.h>

#include "sim/gamble/gamble.hpp"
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

TEST_F(GambleView, WithoutAGame) {
  node = idle();
  EXPECT_EQ(call(node, "gamble_key").i, -1);
  EXPECT_FALSE(call(node, "gamble_near").b);
  EXPECT_TRUE(call(node, "gamble_stock").items.empty());
}

}  // namespace
}  // namespace zun
