// Counted references to engine objects as the binding layer holds them: the first taken with init_ref, one
// per holder, the object destroyed with the last.
#include <gtest/gtest.h>

#include <utility>

#include "binding/object.hpp"
#include "client/entry.hpp"
#include "standin/engine.hpp"

namespace zx {
namespace {

class References : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(engine.start_linked(&zun_extension_entry)) << engine.load_error(); }
  void TearDown() override {
    engine.unload();
    EXPECT_EQ(engine.live_objects(), 0u);
  }
  standin::Engine engine;
};

TEST_F(References, ANewObjectLivesFromItsFirstReferenceToItsLast) {
  const size_t before = engine.live_objects();
  Ref<MultiMesh> m;
  m.instantiate();
  ASSERT_TRUE(m.is_valid());
  const ObjectPtr o = m->handle();
  EXPECT_EQ(engine.live_objects(), before + 1);
  EXPECT_TRUE(engine.postinitialized(o));
  EXPECT_EQ(engine.reference_count(o), 1);
  EXPECT_EQ(engine.object_calls(o, "init_ref"), 1u);
  {
    Ref<MultiMesh> copy = m;
    Ref<MultiMesh> another;
    another = copy;
    EXPECT_EQ(engine.reference_count(o), 3);
  }
  EXPECT_EQ(engine.reference_count(o), 1);
  Ref<MultiMesh> moved = std::move(m);
  EXPECT_EQ(engine.reference_count(o), 1);
  EXPECT_TRUE(engine.alive(o));
  moved.unref();
  EXPECT_FALSE(engine.alive(o));
  EXPECT_EQ(engine.live_objects(), before);
  // A new object replacing a held one lets the old one go.
  Ref<PlaneMesh> p;
  p.instantiate();
  p.instantiate();
  EXPECT_EQ(engine.live_objects(), before + 1);
  EXPECT_EQ(engine.reference_count(p->handle()), 1);
  p = Ref<PlaneMesh>();
  EXPECT_EQ(engine.live_objects(), before);
  EXPECT_TRUE(engine.errors().empty());
}

}  // namespace
}  // namespace zx
