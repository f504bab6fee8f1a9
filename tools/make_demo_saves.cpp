// Writes ten demo save files into a directory (placeholder until the generator lands).
#include <cstdio>

int main() {
    std::fputs("make_demo_saves: not built yet\n", stderr);
    return 1;
}
