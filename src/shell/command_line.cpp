#include "shell/command_line.h"

#include <ostream>

namespace vortixa::shell {
namespace {

constexpr char kUsage[] =
    "Usage: vortixa [--autostart]\n"
    "       vortixa --show | --quit\n"
    "       vortixa --help | --version\n"
    "Starts Vortixa, the mouse-gesture command launcher, in the tray and opens its settings window. While it runs,\n"
    "starting it again opens the running one's settings window.\n"
    "\n"
    "  --autostart  stay in the tray without opening the settings window (the login entry passes it)\n"
    "  --show       open the running Vortixa's settings window (or start Vortixa)\n"
    "  --quit       end the running Vortixa\n"
    "  -h, --help   print this help and exit\n"
    "  --version    print the version and exit\n";

}  // namespace

std::optional<int> answer_command_line(std::span<const std::string> arguments, std::ostream& out, std::ostream& err) {
    for (const std::string& argument : arguments) {
        if (argument == "--autostart" || argument == "--show" || argument == "--quit")
            continue;
        if (argument == "--help" || argument == "-h") {
            out << kUsage;
            return 0;
        }
        if (argument == "--version") {
            out << "vortixa " << VORTIXA_VERSION << "\n";
            return 0;
        }
        err << "vortixa: " << (argument.starts_with('-') ? "unknown option" : "unexpected argument") << " '" << argument
            << "'\n"
            << kUsage;
        return kUsageExitStatus;
    }
    return std::nullopt;
}

InstanceRequest instance_request(std::span<const std::string> arguments) {
    InstanceRequest request = InstanceRequest::Open;
    for (const std::string& argument : arguments) {
        if (argument == "--quit")
            return InstanceRequest::Quit;
        if (argument == "--show")
            request = InstanceRequest::Show;
    }
    return request;
}

}  // namespace vortixa::shell
