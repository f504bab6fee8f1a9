/*
 * Writes each line to standard error and appends it to one process-wide string, in call order,
 * with newlines between lines but none last.
 */
#include "host/place/report.h"

#include <cstdio>

namespace {

std::string kept;

void keep(const std::string& line) {
    if (!kept.empty()) kept += '\n';
    kept += line;
}

}  // namespace

void report_failure(const std::string& line) {
    std::fprintf(stderr, "zrsedit: %s\n", line.c_str());
    keep(line);
}

void report_detail(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    keep(line);
}

const std::string& report_text() {
    return kept;
}
