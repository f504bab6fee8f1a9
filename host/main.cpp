// Process entry: parses the command line, picks the front end (none for a headless run) and
// runs the editor on the stand-in machine.
#include <cstdio>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/os/os.h"
#include "host/place/info.h"
#include "host/place/report.h"
#include "host/saves/commands.h"
#include "host/session/session.h"
#include "host/window_load.h"

namespace {

int run(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    Options o;
    std::string error;
    if (!options_parse(int(args.size()), argv.data(), o, error)) {
        report_failure(error);
        std::fputs(options_usage().c_str(), stderr);
        return EXIT_USAGE;
    }
    if (o.help) {
        std::fputs(options_usage().c_str(), stdout);
        return EXIT_OK;
    }
    if (o.version) {
        std::puts("zrsedit " ZRS_VERSION);
        return EXIT_OK;
    }
    if (o.info) return info_print(o);
    if (o.command != SavesCommand::none) return saves_command_run(o);
    const FrontEnd* front = nullptr;
    if (!o.headless) {
        front = window_front_end_load(error);
        if (!front) {
            report_failure(error);
            return EXIT_MACHINE;
        }
    }
    return host_run(o, front);
}

}  // namespace

int main(int argc, char** argv) {
    os_console_init();
    std::vector<std::string> args = os_arguments(argc, argv);
    const int status = run(args);
    std::fflush(stdout);
    // Started without a console (a double-click, a drop onto the exe), the line that ended the
    // run would be seen by no one.
    if ((status == EXIT_USAGE || status == EXIT_MACHINE) && !report_text().empty() &&
        !host_has_console())
        os_show_failure(report_text());
    return status;
}
