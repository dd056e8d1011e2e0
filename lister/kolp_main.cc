#include <cstdio>

int main() {
  std::fputs("KOLP.EXE: not built yet\n", stderr);
  return 1;
}
