// The step must not allocate once a world is running: a counting global allocator checks it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "sim/world/world.hpp"

namespace {
std::atomic<uint64_t> g_allocations{0};
}

// Every replaceable form goes through malloc and free, so they always pair up.
namespace {
// Counts the request, then allocates. A size of 0 becomes 1 because malloc(0) may return null,
// which operator new would take for a failure. aligned_alloc gets a size rounded up to a multiple
// of the alignment: 20 bytes at 32 becomes 51 / 32 * 32 = 32.
void* counted(std::size_t n, std::size_t align) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (n == 0) n = 1;
  if (align <= alignof(std::max_align_t)) return std::malloc(n);
  return std::aligned_alloc(align, (n + align - 1) / align * align);
}
}  // namespace

// The array forms are not replaced, since the library's new[] and delete[] call these by default.
void* operator new(std::size_t n) {
  if (void* p = counted(n, 0)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a) {
  if (void* p = counted(n, static_cast<std::size_t>(a))) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted(n, 0); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return counted(n, static_cast<std::size_t>(a));
}
// free accepts memory from both malloc and aligned_alloc, so the deletes can ignore the alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace zun {
namespace {

TEST(StepAllocation, RunningWorldStepsWithoutAllocating) {
  for (uint8_t open_field : {uint8_t{0}, uint8_t{1}}) {
    SimConfig c;
    c.obstacles = 40;
    c.mob_count = 2000;
    c.seed = 5;
    c.width_px = 2048;
    c.height_px = 2048;
    c.open_field = open_field;
    World w = create(c);
    TickInput in;
    in.presence = 0x3F;
    step(w, in);  // the joins may allocate
    // Taken after the first step, so that world creation and the six joins stay out of the count.
    const uint64_t before = g_allocations.load();
    for (uint32_t t = 0; t < 200; ++t) {
      // The players share one changing mask, up to 199 * 37 = 7363, so the steps see many button
      // combinations.
      for (auto& p : in.players) p.buttons = static_cast<uint16_t>(t * 37 % 8192);
      step(w, in);
    }
    EXPECT_EQ(g_allocations.load() - before, 0u) << "open field " << int(open_field);
  }
}

}  // namespace
}  // namespace zun
