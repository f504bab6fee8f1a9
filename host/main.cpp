// Process entry: parses the command line and runs the editor on the stand-in machine.
#include <cstdio>
#include <string>

#include "host/info.h"
#include "host/options.h"
#include "host/os.h"
#include "host/run.h"

int main(int argc, char** argv) {
    os_console_init();
    Options o;
    std::string error;
    if (!options_parse(argc, argv, o, error)) {
        std::fprintf(stderr, "zrsedit: %s\n%s", error.c_str(), options_usage());
        return EXIT_USAGE;
    }
    if (o.help) {
        std::fputs(options_usage(), stdout);
        return EXIT_OK;
    }
    if (o.version) {
        std::puts("zrsedit 1.0a");
        return EXIT_OK;
    }
    if (o.info) return info_print(o);
    return host_run(o);
}
