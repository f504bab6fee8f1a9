// The Windows dialog is not here yet: no dialog to ask with, so the editor starts where it is.
#include "host/chooser.h"

std::string choose_place(const std::string&) {
    return "";
}
