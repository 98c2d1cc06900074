/*
 * Keeps a message's multipart boundaries on a vector used as a stack, innermost last, beside two
 * stateless helpers: ExtractUpperParameter finds a parameter without copying the whole value, and
 * ClassifyBodyLine sorts one body line against one boundary, ignoring case so that the upper-case
 * entries match lines as written.
 */
#include "mime/IdMIMEBoundary.h"

#include <algorithm>

#include "base/StrUtils.h"

void TIdMIMEBoundary::Push(std::string_view boundary) {
    if (!FBoundaries.empty() && LocaleSameTextIgnoreCase(boundary, FBoundaries.back())) return;
    if (!boundary.empty()) FBoundaries.emplace_back(boundary);
}

void TIdMIMEBoundary::Pop() {
    if (!FBoundaries.empty()) FBoundaries.pop_back();
}

TStringList TIdMIMEBoundary::Boundaries() const {
    TStringList top;
    for (auto it = FBoundaries.rbegin(); it != FBoundaries.rend(); ++it) top.AppendLine(*it);
    return top;
}

std::string TIdMIMEBoundary::ExtractFromContentType(std::string_view contentType) {
    return ExtractUpperParameter(contentType, "BOUNDARY=");
}

// Only the parameter's value is put in upper case: a hostile value may be
// megabytes long, and it is searched twice (boundary and charset).
std::string ExtractUpperParameter(std::string_view value, std::string_view keyWithEquals) {
    // keyWithEquals must be upper case: each value byte is upper-cased before comparing, so a
    // lower-case key never matches.
    const auto key = std::search(value.begin(), value.end(), keyWithEquals.begin(), keyWithEquals.end(),
                                 [](char c, char k) { return AsciiUpper(c) == k; });
    if (key == value.end()) return {};
    const std::string_view rest = value.substr(static_cast<std::size_t>(key - value.begin()) + keyWithEquals.size());
    if (!rest.empty() && rest[0] == '"') {
        const auto close = rest.find('"', 1);
        // An unclosed quote runs to the end; boundary="a;b" gives A;B.
        return AsciiUpperCase(rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    }
    return AsciiUpperCase(rest.substr(0, rest.find(';')));
}

TBodyLineKind ClassifyBodyLine(std::string_view line, std::string_view boundary) {
    if (line == ".") return TBodyLineKind::MessageEnd;
    if (line.size() < 2 || line[0] != '-' || line[1] != '-') return TBodyLineKind::Ordinary;
    const std::string_view rest = line.substr(2);
    if (LocaleSameTextIgnoreCase(rest, boundary)) return TBodyLineKind::Delimiter;
    // With boundary AB, the line --ab-- is four bytes after the dashes, ends in --, and starts
    // with ab, so it closes the part.
    if (rest.size() == boundary.size() + 2 && rest.substr(boundary.size()) == "--" &&
        LocaleSameTextIgnoreCase(rest.substr(0, boundary.size()), boundary))
        return TBodyLineKind::CloseDelimiter;
    return TBodyLineKind::Ordinary;
}
