#pragma once

#include <string>
#include <vector>

#include "util/ResultCodes.h"

// The settings store: one INI file, read once and written back whole. Lines it does
// not understand (comments, blank lines, text without "=") are kept as they were.
// Section and key names compare without regard to ASCII letter case.
class CIniFile {
public:
    CIniFile() = default;
    ~CIniFile();
    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;

    void SetFileName(const std::string& path);
    const std::string& GetFileName() const { return m_path; }

    // Loads the bound file; a missing, unreadable or binary file leaves the store empty.
    // 0 when the file was read, -1 otherwise.
    int ReadIniFile();
    // Writes every section back to the bound file (temporary file and rename). 0 or -1;
    // after -1 the values stay in memory (and a failed write is logged).
    [[nodiscard]] int WriteIniFile();
    // Why the last WriteIniFile failed (qv::Result::Ok after a success or before any write).
    qv::HResult GetWriteError() const { return m_writeError; }

    int GetInt(const std::string& section, const std::string& key, int def) const;
    std::string GetString(const std::string& section, const std::string& key, const std::string& def) const;
    void SetInt(const std::string& section, const std::string& key, int value);
    void SetString(const std::string& section, const std::string& key, const std::string& value);

    bool HasKey(const std::string& section, const std::string& key) const;

private:
    struct Line {
        std::string raw;  // kept verbatim for lines that are not key=value
        std::string key;  // empty for raw lines
        std::string value;
    };
    struct Section {
        std::string name;  // empty for lines before the first header
        std::vector<Line> lines;
    };

    const Line* Find(const std::string& section, const std::string& key) const;
    void Parse(const std::string& text);
    std::string Serialise() const;

    std::string m_path;
    std::vector<Section> m_sections;
    bool m_dirty = false;
    qv::HResult m_writeError = qv::Result::Ok;
};

// The one process-wide settings store.
CIniFile& TheIni();

// The text telling the user that `ini`'s last write failed: the file and the reason.
std::string SettingsSaveFailureText(const CIniFile& ini);
