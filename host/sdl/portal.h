// The desktop portal's file chooser (org.freedesktop.portal.FileChooser) over the session
// bus, for the POSIX chooser: present where a session bus and a portal service exist (also in
// a sandbox, where no dialog program can be started).
#pragma once
#include <string>
#include <utility>
#include <vector>

enum class PortalResult { picked, cancelled, unavailable };

// A filter of the dialog: its name and glob patterns.
using PortalFilter = std::pair<std::string, std::vector<std::string>>;

// choose_place: one file (or, with `folder`, one folder) picked in the portal's dialog titled
// `title`, over the window `parent` (the portal's window identifier, "x11:ID"; "" for none),
// starting in `start` when it is not empty; its path in `path`. `unavailable` when
// there is no session bus or no portal on it, or the portal refuses the call.
PortalResult portal_pick(const std::string& title, const std::string& parent, bool folder,
                         const std::string& start, const std::vector<PortalFilter>& filters,
                         std::string& path);
