#include "run/usage.h"

#include "run/platform_conventions.h"
#include "run/run.h"
#include "version.h"

InfoRequest info_request(std::span<std::string const> arguments)
{
    if (arguments.size() < 2)
        return InfoRequest::None;
    if (asks_for_help(arguments[1]))
        return InfoRequest::Help;
    return arguments[1] == "--version" ? InfoRequest::Version : InfoRequest::None;
}

std::string help_text()
{
    return "Usage: vorlan -I:PATTERN [-O:FILE] [-N:PATTERN [-R:REGION]] [-C | -U] [-P]\n"
           "\n"
           "Converts a FidoNet 3d pointlist into a 4d pointlist. A PATTERN may hold\n"
           "* and ?; of the matching files whose extension is a number, the newest\n"
           "is taken.\n"
           "\n"
           "  -I:PATTERN  the 3d pointlist to read (required)\n"
           "  -O:FILE     the 4d pointlist to write (default Vorlan.Dat)\n"
           "  -N:PATTERN  a nodelist to take the nets and bosses from\n"
           "  -R:REGION   the nodelist region to read (default 24)\n"
           "  -C          copy the boss's phone, speed and flags to points with its phone\n"
           "  -U          mark points with the boss's phone as -Unpublished-\n"
           "  -P          put each point's sysop name in place of its address\n"
           "\n"
           "Example: "
        + std::string(usage_example()) + "\n\nThe manual: " + std::string(manual_location()) + "\n";
}

std::string version_report()
{
    return std::string(version_text) + "\n" + std::string(banner_credit) + "\n";
}
