// The last open the host refused, shared by every host's file calls.
#include "machine/dos/hostfile.h"

namespace {

HostOpenRefused last;

}  // namespace

const HostOpenRefused& host_open_refused() {
    return last;
}

void host_refused_note(const std::string& path, unsigned long code) {
    last.why = host_refusal_of(code);
    last.path = path;
    last.count++;
}
