// The truant program: the game run headless, and its playtest runner.
#include <iostream>
#include <string>
#include <vector>

#include "truant/cli.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        return truant::app::runCommandLine(args, std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << "truant: " << e.what() << "\n";
        return 1;
    }
}
