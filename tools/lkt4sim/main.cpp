// Name:        main.cpp
// Purpose:     lkt4sim: a software LKT4 temperature logger on a pseudo-terminal
// ============================================================================

#include "tools/lkt4sim/options.h"
#include "tools/lkt4sim/run.h"

#include <iostream>

int main(int argc, char** argv)
{
    lkt4sim::Options options;
    std::string error;
    if (!lkt4sim::ParseOptions(argc, argv, options, error))
    {
        std::cerr << "lkt4sim: " << error << "\nTry 'lkt4sim --help'.\n";
        return 2;
    }
    if (options.help)
    {
        std::cout << lkt4sim::UsageText();
        return 0;
    }
    return lkt4sim::Run(options);
}
