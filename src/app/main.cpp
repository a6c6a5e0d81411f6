// kaskom: the program's entry point.
#include <cstdio>

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    std::puts("kaskom: not yet");
    return 0;
}
