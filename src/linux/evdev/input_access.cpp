/*
 * Tests by trial opens whether input nodes can be read and /dev/uinput written, and turns each
 * failure into a sentence with a remedy chosen by its errno. check_input_access gathers those
 * sentences in the InputAccess it returns, and message joins them for display. The text builders
 * take plain errno values, so they work without opening anything.
 */
#include "linux/evdev/input_access.h"

#include "common/system_error.h"
#include "common/unique_fd.h"

#include <fcntl.h>

#include <cerrno>

namespace vortixa::evdev {

std::string InputAccess::message() const {
    std::string text;
    for (const auto& problem : problems) {
        if (!text.empty())
            text += " ";
        text += problem;
    }
    return text;
}

std::string input_devices_problem(const std::string& node, int error_number) {
    std::string text = "Vortixa cannot read the mouse (" + node + ": " + system_error(error_number).message + ").";
    // Only a permission error gets the group advice; with ENOENT, for example, joining a group
    // would not help, so the text ends after the system's reason.
    if (error_number == EACCES || error_number == EPERM)
        text += " Join the input group with `sudo usermod -aG input $USER`, then log out and back in.";
    return text;
}

std::string uinput_problem(int error_number, bool rule_installed) {
    std::string text =
        "Vortixa cannot create its virtual mouse and keyboard (/dev/uinput: " + system_error(error_number).message +
        ").";
    // A missing node or device points to the module, a refused one to permissions; other errors
    // get no command.
    if (error_number == ENOENT || error_number == ENODEV) {
        text += " Load the uinput module with `sudo modprobe uinput`.";
    } else if (error_number == EACCES || error_number == EPERM) {
        if (rule_installed)
            text += " Apply Vortixa's udev rule with `sudo udevadm trigger --name-match=uinput`.";
        else
            text +=
                " Give your seat access with `echo 'KERNEL==\"uinput\", SUBSYSTEM==\"misc\", TAG+=\"uaccess\", "
                "OPTIONS+=\"static_node=uinput\"' | sudo tee /etc/udev/rules.d/70-vortixa-uinput.rules && "
                "sudo udevadm control --reload && sudo udevadm trigger --name-match=uinput`.";
    }
    return text;
}

std::string unreadable_device_problem(const std::string& name, const std::string& reason) {
    // A keyboard read this way is the usual one: without it Shift never chooses screen drawing and Escape never
    // cancels, with nothing else to tell why.
    return "cannot read " + (name.empty() ? std::string("an input device") : name) + " (" + reason +
           "): its keys and buttons do not reach gestures";
}

InputAccess check_input_access(const std::vector<std::string>& event_nodes, bool rule_installed) {
    InputAccess access;
    int first_error = ENOENT;
    // These defaults survive when event_nodes is empty, so the problem then reads as /dev/input
    // not existing.
    std::string first_node = "/dev/input";
    for (const auto& node : event_nodes) {
        UniqueFd fd(::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (fd.valid()) {
            access.read_devices = true;
            break;
        }
        // The directory name doubles as the mark that no failure is recorded yet, so the first one
        // is kept: if event0 gives EACCES and event1 gives ENOENT, event0 with EACCES is reported,
        // unless a later node opens.
        if (first_node == "/dev/input") {
            first_error = errno;
            first_node = node;
        }
    }
    if (!access.read_devices)
        access.problems.push_back(input_devices_problem(first_node, first_error));
    UniqueFd uinput(::open("/dev/uinput", O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    access.write_uinput = uinput.valid();
    // errno still belongs to the open above; a call placed in between could overwrite it.
    if (!access.write_uinput)
        access.problems.push_back(uinput_problem(errno, rule_installed));
    return access;
}

}  // namespace vortixa::evdev
