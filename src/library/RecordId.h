#pragma once

#include <compare>
#include <functional>
#include <string>
#include <utility>

// A task or book by the key of its record in download.xml ("id"); a book keeps the id of
// the task it came from. Commands, events and views name tasks and books by it, never by
// a list row or a path.
class RecordId {
public:
    RecordId() = default;
    explicit RecordId(std::string value) : m_value(std::move(value)) {}

    const std::string& str() const { return m_value; }
    bool empty() const { return m_value.empty(); }
    friend bool operator==(const RecordId&, const RecordId&) = default;
    friend auto operator<=>(const RecordId&, const RecordId&) = default;

private:
    std::string m_value;
};

template <>
struct std::hash<RecordId> {
    std::size_t operator()(const RecordId& id) const noexcept { return std::hash<std::string>()(id.str()); }
};
