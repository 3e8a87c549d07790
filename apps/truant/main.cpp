// The truant program: the game in a window, the game run headless, and its playtest runner.
#include <iostream>
#include <string>
#include <vector>

#include "truant/cli.h"
#include "truant/window/play.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (!args.empty() && args[0] == "play")
            return truant::window::runPlay({args.begin() + 1, args.end()}, std::cout, std::cerr);
        return truant::app::runCommandLine(args, std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << "truant: " << e.what() << "\n";
        return 1;
    }
}
