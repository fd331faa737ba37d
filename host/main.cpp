#include <cstdio>

int main() {
  std::puts("zun-host: the dedicated host is not built yet");
  return 0;
}
