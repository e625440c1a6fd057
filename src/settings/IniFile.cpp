#include "settings/IniFile.h"

#include <cstdlib>

#include "util/AsciiCase.h"
#include "util/FileSystem.h"
#include "util/Lines.h"

namespace {

bool SameName(const std::string& a, const std::string& b) { return EqualsIgnoringAsciiCase(a, b); }

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

}  // namespace

CIniFile::~CIniFile() {
    // Pages set values without writing; they must still be there at the next start.
    // Nobody is left to tell at exit; a failure has been logged by the write.
    if (m_dirty) static_cast<void>(WriteIniFile());
}

void CIniFile::SetFileName(const std::string& path) { m_path = path; }

int CIniFile::ReadIniFile() {
    m_sections.clear();
    m_dirty = false;
    std::string text;
    if (m_path.empty() || !ReadWholeFile(m_path, text)) return -1;
    // A binary file is not settings: treat it like a missing one (every reader's default).
    if (text.find('\0') != std::string::npos) return -1;
    // Every leading byte-order mark goes: the file is written back without one, and a mark
    // left in front of the first header would hide that section until the next start.
    while (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    Parse(text);
    return 0;
}

void CIniFile::Parse(const std::string& text) {
    m_sections.push_back(Section{});
    for (const std::string& raw : SplitLines(text)) {
        const std::string t = Trim(raw);
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
            m_sections.push_back(Section{Trim(t.substr(1, t.size() - 2)), {}});
            continue;
        }
        const auto eq = t.find('=');
        if (t.empty() || t[0] == ';' || t[0] == '#' || eq == std::string::npos || eq == 0) {
            m_sections.back().lines.push_back(Line{raw, {}, {}});
            continue;
        }
        m_sections.back().lines.push_back(Line{{}, Trim(t.substr(0, eq)), Trim(t.substr(eq + 1))});
    }
}

std::string CIniFile::Serialise() const {
    std::string out;
    for (std::size_t i = 0; i < m_sections.size(); ++i) {
        const Section& sec = m_sections[i];
        // Only the lines before the first header go without one: an empty header ("[]")
        // is written back too, or its keys would join the section above it.
        if (i > 0 || !sec.name.empty()) out += "[" + sec.name + "]\r\n";
        for (const auto& line : sec.lines)
            out += line.key.empty() ? line.raw + "\r\n" : line.key + "=" + line.value + "\r\n";
    }
    return out;
}

int CIniFile::WriteIniFile() {
    m_writeError = m_path.empty() ? qv::Result::Fail
                                  : WriteFileAtomic(m_path, Serialise(),
                                                    ModeForRewrite(m_path, qv::platform::kPrivateFileMode));
    if (qv::Failed(m_writeError)) return -1;
    m_dirty = false;
    return 0;
}

std::string SettingsSaveFailureText(const CIniFile& ini) {
    return "无法保存设置文件“" + ini.GetFileName() + "”：" + FileErrorText(ini.GetWriteError()) +
           "。本次的设置仍然有效，下次保存时会再次写入。";
}

const CIniFile::Line* CIniFile::Find(const std::string& section, const std::string& key) const {
    for (const auto& sec : m_sections) {
        if (sec.name.empty() || !SameName(sec.name, section)) continue;
        for (const auto& line : sec.lines)
            if (!line.key.empty() && SameName(line.key, key)) return &line;
    }
    return nullptr;
}

bool CIniFile::HasKey(const std::string& section, const std::string& key) const {
    return Find(section, key) != nullptr;
}

int CIniFile::GetInt(const std::string& section, const std::string& key, int def) const {
    const Line* line = Find(section, key);
    return line ? std::atoi(line->value.c_str()) : def;
}

std::string CIniFile::GetString(const std::string& section, const std::string& key,
                                const std::string& def) const {
    const Line* line = Find(section, key);
    return line ? line->value : def;
}

void CIniFile::SetInt(const std::string& section, const std::string& key, int value) {
    SetString(section, key, std::to_string(value));
}

void CIniFile::SetString(const std::string& section, const std::string& key, const std::string& value) {
    // A value is one line: line breaks would split it into a key of their own.
    std::string clean = value;
    for (char& c : clean)
        if (c == '\r' || c == '\n') c = ' ';
    if (Line* line = const_cast<Line*>(Find(section, key))) {
        if (line->value == clean) return;
        line->value = clean;
    } else {
        Section* target = nullptr;
        for (auto& sec : m_sections)
            if (!sec.name.empty() && SameName(sec.name, section)) {
                target = &sec;
                break;
            }
        if (!target) {
            m_sections.push_back(Section{section, {}});
            target = &m_sections.back();
        }
        // Keep new keys before the blank lines that end a section.
        auto pos = target->lines.end();
        while (pos != target->lines.begin() && std::prev(pos)->key.empty() &&
               Trim(std::prev(pos)->raw).empty())
            --pos;
        target->lines.insert(pos, Line{{}, key, clean});
    }
    m_dirty = true;
}

CIniFile& TheIni() {
    static CIniFile ini;
    return ini;
}
