#include <cstdio>

int main() {
  std::fputs("LHA.EXE: not built yet\n", stderr);
  return 1;
}
