#include "mime/IdMIMEBoundary.h"

#include "base/StrUtils.h"

void TIdMIMEBoundary::Push(std::string_view boundary) {
    if (!FBoundaries.IsEmpty() && LocaleSameTextIgnoreCase(boundary, FBoundaries.LineAt(0))) return;
    if (!boundary.empty()) FBoundaries.Insert(0, std::string(boundary));
}

void TIdMIMEBoundary::Pop() {
    if (!FBoundaries.IsEmpty()) FBoundaries.Delete(0);
}

std::string TIdMIMEBoundary::ExtractFromContentType(std::string_view contentType) {
    return ExtractUpperParameter(contentType, "BOUNDARY=");
}

std::string ExtractUpperParameter(std::string_view value, std::string_view keyWithEquals) {
    const std::string upper = AsciiUpperCase(value);
    const auto at = upper.find(keyWithEquals);
    if (at == std::string::npos) return {};
    const std::string_view rest = std::string_view(upper).substr(at + keyWithEquals.size());
    if (!rest.empty() && rest[0] == '"') {
        const auto close = rest.find('"', 1);
        return std::string(rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    }
    return std::string(rest.substr(0, rest.find(';')));
}

TBodyLineKind ClassifyBodyLine(std::string_view line, std::string_view boundary) {
    if (line == ".") return TBodyLineKind::MessageEnd;
    if (line.size() < 2 || line[0] != '-' || line[1] != '-') return TBodyLineKind::Ordinary;
    const std::string_view rest = line.substr(2);
    if (LocaleSameTextIgnoreCase(rest, boundary)) return TBodyLineKind::Delimiter;
    if (rest.size() == boundary.size() + 2 && rest.substr(boundary.size()) == "--" &&
        LocaleSameTextIgnoreCase(rest.substr(0, boundary.size()), boundary))
        return TBodyLineKind::CloseDelimiter;
    return TBodyLineKind::Ordinary;
}
