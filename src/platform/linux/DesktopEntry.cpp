/*
 * Handles the small part of the desktop-entry format this back end needs: quoting one Exec
 * argument through two escaping levels, and finding a key's value in the [Desktop Entry] group.
 */
#include "platform/linux/DesktopEntry.h"

#include "util/Lines.h"

namespace qv::platform::xdg {

std::string QuoteExecArgument(const std::string& arg) {
    std::string quoted = "\"";
    for (const char c : arg) {
        // Example: /a$b becomes "/a\$b" at this level and "/a\\$b" after the string-value pass
        // below, while 100% becomes "100%%".
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
        if (c == '%') quoted += '%';
    }
    quoted += '"';
    // The string-value level: each backslash is written twice.
    std::string out;
    for (const char c : quoted) {
        out += c;
        if (c == '\\') out += '\\';
    }
    return out;
}

bool ReadDesktopEntryValue(const std::string& text, const std::string& key, std::string& value) {
    bool inGroup = false;
    for (const std::string& line : SplitLines(text)) {
        if (!line.empty() && line[0] == '[') {
            // Any other group header ends the group, so a key of the same name in a later group is
            // ignored.
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inGroup) continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string k = line.substr(0, eq);
        while (!k.empty() && k.back() == ' ') k.pop_back();
        // Spaces, but not tabs, around '=' are trimmed. The first matching line wins.
        if (k != key) continue;
        std::size_t v = eq + 1;
        while (v < line.size() && line[v] == ' ') ++v;
        value = line.substr(v);
        return true;
    }
    return false;
}

}  // namespace qv::platform::xdg
