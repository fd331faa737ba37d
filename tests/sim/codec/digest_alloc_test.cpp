// The state digest must not allocate once its buffer has grown: a counting global allocator checks it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "sim/codec/snapshot.hpp"
#include "sim/codec/games.hpp"
#include "sim/codec/stuffed_world.hpp"
#include "sim/world/world.hpp"

namespace {
std::atomic<uint64_t> g_allocations{0};
}

// Every replaceable form goes through malloc and free, so they always pair up.
namespace {
void* counted(std::size_t n, std::size_t align) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (n == 0) n = 1;
  if (align <= alignof(std::max_align_t)) return std::malloc(n);
  return std::aligned_alloc(align, (n + align - 1) / align * align);
}
}  // namespace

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
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace zun {
namespace {

TEST(DigestAllocation, SecondDigestOfAWorldDoesNotAllocate) {
  const World w = testgames::stuffed_world(testgames::config_of(13, 4, 3000));
  const uint64_t first = state_digest(w);
  const uint64_t before = g_allocations.load();
  const uint64_t second = state_digest(w);
  EXPECT_EQ(g_allocations.load(), before);
  EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace zun
