#include "base/Strings.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "base/FileUtils.h"
#include "base/FixedTexts.h"
#include "base/LineBreaks.h"
#include "base/StrUtils.h"
#include "base/Streams.h"

namespace {

[[noreturn]] void RaiseListIndex(int index) {
    throw EStringListError(FormatFixed(FixedTexts::ListIndexError, {IntToDecimal(index)}));
}

bool NeedsCommaQuotes(const std::string& item) {
    return std::any_of(item.begin(), item.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= 32 || c == ',' || c == '"'; });
}

}  // namespace

const std::string& TStrings::LineAt(int index) const {
    if (index < 0 || index >= LineCount()) RaiseListIndex(index);
    return FItems[static_cast<std::size_t>(index)];
}

std::string& TStrings::LineAt(int index) {
    if (index < 0 || index >= LineCount()) RaiseListIndex(index);
    return FItems[static_cast<std::size_t>(index)];
}

void TStrings::Insert(int index, std::string line) {
    if (index < 0 || index > LineCount()) RaiseListIndex(index);
    FItems.insert(FItems.begin() + index, std::move(line));
}

void TStrings::Delete(int index) {
    if (index < 0 || index >= LineCount()) RaiseListIndex(index);
    FItems.erase(FItems.begin() + index);
}

void TStrings::CopyFrom(const TStrings& source) {
    if (&source != this) FItems = source.FItems;
}

void TStrings::AppendAll(const TStrings& source) {
    if (&source == this) {
        const auto copy = FItems;
        FItems.insert(FItems.end(), copy.begin(), copy.end());
    } else {
        FItems.insert(FItems.end(), source.FItems.begin(), source.FItems.end());
    }
}

std::string TStrings::JoinLines() const {
    std::size_t total = 0;
    for (const auto& line : FItems) total += line.size() + 2;
    std::string result;
    result.reserve(total);
    for (const auto& line : FItems) {
        result += line;
        result += "\r\n";
    }
    return result;
}

void TStrings::SplitLines(std::string_view text) {
    FItems.clear();
    ForEachLine(text, [this](std::string_view line) { FItems.emplace_back(line); });
}

std::string TStrings::JoinWithCommas() const {
    std::string result;
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        if (i > 0) result += ',';
        const auto& item = FItems[i];
        if (!NeedsCommaQuotes(item)) {
            result += item;
            continue;
        }
        result += '"';
        for (char c : item) {
            if (c == '"') result += '"';
            result += c;
        }
        result += '"';
    }
    return result;
}

void TStrings::WriteToFile(const std::string& path) const {
    WriteFileReplacing(path, [this](TStream& file) { file.WriteBytes(JoinLines()); });
}

int TStrings::IndexOf(std::string_view text) const {
    for (int i = 0; i < LineCount(); ++i)
        if (LocaleSameTextIgnoreCase(FItems[static_cast<std::size_t>(i)], text)) return i;
    return -1;
}
