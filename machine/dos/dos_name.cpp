// How DOS reads a name, shared by the host folder and the FAT volume.
#include "machine/dos/dos_name.h"

// The gap from 0xA0 to 0xDF holds single-byte codes, half-width katakana among them.
bool dos_name_lead(uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

void dos_name_fold(uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; i++) {
        // A trail byte can fall within a..z: folding the pair 0x83 0x61 would give 0x83 0x41,
        // another character. A lead byte at the very end has no partner and stays unchanged.
        if (dos_name_lead(p[i]) && i + 1 < n) {
            i++;
            continue;
        }
        if (p[i] >= 'a' && p[i] <= 'z') p[i] = uint8_t(p[i] - 'a' + 'A');
    }
}

std::string dos_name_key(const std::string& name) {
    std::string key = name;
    dos_name_fold(reinterpret_cast<uint8_t*>(key.data()), key.size());
    return key;
}

bool dos_name_separator_at(const std::string& name, size_t at) {
    // Scans from the front, since a byte alone cannot tell whether it is a trail; `at` past the
    // end gives false.
    for (size_t i = 0; i < name.size(); i++) {
        if (i == at) return name[i] == '\\' || name[i] == '/';
        // A lead byte takes the byte after it, whatever that byte is.
        if (dos_name_lead(uint8_t(name[i])) && i + 1 < name.size() && ++i == at) return false;
    }
    return false;
}

std::vector<std::string> dos_name_split(const std::string& name) {
    std::vector<std::string> parts;
    std::string cur;
    for (size_t i = 0; i < name.size(); i++) {
        const char ch = name[i];
        if (dos_name_lead(uint8_t(ch)) && i + 1 < name.size()) {
            cur += ch;
            cur += name[++i];
        } else if (ch == '\\' || ch == '/') {
            // Leading, doubled and trailing separators add nothing: "/a//b/" gives "a" and "b".
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}
