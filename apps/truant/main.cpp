#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    std::string cmd = argc > 1 ? argv[1] : "--help";
    std::puts("truant: the headless game runner (run, test, check, schema)");
    return 0;
}
