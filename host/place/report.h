// The lines that end a run before the editor starts (a command line, image, font or display
// that cannot be used): printed on standard error as they come, and kept, so that a program
// started without a console can show them in a message box as it ends.
#pragma once
#include <string>

// Prints "zrsedit: LINE" and keeps LINE.
void report_failure(const std::string& line);
// Prints a line that belongs to the failure before it as it is (the IMAGE::PATH list of
// several save directories), and keeps it.
void report_detail(const std::string& line);
// What was kept, one line each; "" when nothing failed.
const std::string& report_text();
