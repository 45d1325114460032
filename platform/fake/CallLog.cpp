#include "platform/fake/CallLog.h"

#include "platform/utf8/Utf8.h"

#include <charconv>
#include <cstdio>

namespace fennelpad::fake {

std::size_t CallLog::add(std::string line) {
    lines_.push_back(std::move(line));
    return lines_.size() - 1;
}

void CallLog::amend(std::size_t index, std::string_view suffix) {
    if (index < lines_.size()) lines_[index] += suffix;
}

std::vector<std::string> CallLog::startingWith(std::string_view prefix) const {
    std::vector<std::string> found;
    for (const auto& line : lines_)
        if (line.starts_with(prefix)) found.push_back(line);
    return found;
}

std::size_t CallLog::find(std::string_view prefix, std::size_t from) const {
    for (std::size_t i = from; i < lines_.size(); ++i)
        if (lines_[i].starts_with(prefix)) return i;
    return npos;
}

std::string quoted(std::string_view bytes) {
    std::string out = "\"";
    for (const char c : bytes) {
        switch (c) {
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(c));
                    out += hex;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string quoted(std::u16string_view text) { return quoted(std::string_view(utf8::toUtf8(text))); }

std::string number(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace fennelpad::fake
