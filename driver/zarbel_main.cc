#include <cstdio>

int main() {
  std::fputs("zarbel: not built yet\n", stderr);
  return 1;
}
