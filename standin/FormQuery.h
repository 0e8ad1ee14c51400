#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The name=value pairs of a query string or a form body, decoded the way forms are: "+" is a
// blank and "%" with two hex digits is that byte. A "%" without two hex digits stays as it is,
// so no input is ever rejected here; the commands decide what they accept.
class FormQuery {
public:
    explicit FormQuery(std::string_view raw);

    // The first value given for the name (later repeats are ignored, as the service does).
    std::optional<std::string> value(std::string_view name) const;
    bool has(std::string_view name) const { return value(name).has_value(); }
    // The value, or the fallback when the name is absent.
    std::string valueOr(std::string_view name, std::string_view fallback) const;

    static std::string decode(std::string_view text);

private:
    std::vector<std::pair<std::string, std::string>> m_pairs;
};
