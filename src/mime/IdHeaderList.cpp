#include "mime/IdHeaderList.h"

#include <algorithm>
#include <array>

#include "base/CharScan.h"
#include "base/LineBreaks.h"
#include "base/StrUtils.h"

namespace {

constexpr std::string_view FoldBreakText = "\r\n ";
constexpr TByteSet FoldBreakChars{"\t ,"};

// A bare CR or a bare LF ends a line for many mail programs as surely as CR
// LF does; inside a value each becomes CR LF, so that it is folded and kept
// inside its header like one.
std::string WithCrLfBreaks(std::string_view text) {
    if (!HoldsLineBreak(text)) return std::string(text);
    std::string result;
    result.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            result += c;
            continue;
        }
        result += "\r\n";
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return result;
}

// The scan state of WrapHeaderLine. Positions count from 1 like the
// columns, so that "the break position is after the line start" reads as
// written and 0 can mean "no break point yet".
class TLineWrapper {
public:
    TLineWrapper(std::string_view line, std::string_view breakText, const TByteSet& breakChars, int maxColumn)
        : FLine(line), FBreakText(breakText), FBreakChars(breakChars), FMaxColumn(maxColumn) {}

    std::string Run() {
        FResult.reserve(FLine.size() + FLine.size() / 16);
        while (FPos <= Length()) {
            SkipOrdinaryBytes();
            if (FPos <= Length()) Step();
        }
        AppendPiece(FLineStart, Length());
        return std::move(FResult);
    }

private:
    std::int64_t Length() const { return static_cast<std::int64_t>(FLine.size()); }
    char At(std::int64_t pos) const { return FLine[static_cast<std::size_t>(pos - 1)]; }

    void AppendPiece(std::int64_t first, std::int64_t last) {
        if (last >= first)
            FResult.append(
                FLine.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1)));
    }

    bool BreakTextStartsAt(std::int64_t pos) const {
        const auto candidate = FLine.substr(static_cast<std::size_t>(pos - 1), FBreakText.size());
        return LocaleSameTextIgnoreCase(candidate, FBreakText);
    }

    bool IsOrdinary(char c) const {
        return !(!FBreakText.empty() && c == FBreakText.front()) && !FBreakChars.Contains(c) && c != '"';
    }

    // Passes over bytes that only move the column, as Step would, up to the
    // first one that may make a cut: per byte, a value megabytes long.
    void SkipOrdinaryBytes() {
        const bool cutPossible = !FInQuote && FBreakPos > FLineStart;
        std::int64_t room = cutPossible ? FMaxColumn - FColumn : Length();
        while (room > 0 && FPos <= Length() && IsOrdinary(At(FPos))) {
            ++FPos;
            ++FColumn;
            --room;
        }
    }

    // The program's code page (windows-1251) is single-byte: no character
    // has a lead byte, so every byte is examined on its own.
    void Step() {
        const char c = At(FPos);
        if (!FBreakText.empty() && c == FBreakText.front()) {
            if (!FInQuote) {
                FExistingFold = BreakTextStartsAt(FPos);
                if (FExistingFold) {
                    FPos += static_cast<std::int64_t>(FBreakText.size()) - 1;
                    FBreakPos = FPos;
                }
            }
        } else if (FBreakChars.Contains(c)) {
            if (!FInQuote) FBreakPos = FPos;
        } else if (c == '"') {
            FInQuote = !FInQuote;
        }
        ++FPos;
        ++FColumn;
        if (!FInQuote && (FExistingFold || (FColumn > FMaxColumn && FBreakPos > FLineStart))) Cut(c);
    }

    void Cut(char c) {
        FColumn = FPos - FBreakPos;
        AppendPiece(FLineStart, FBreakPos);
        if (c != '"') {
            while (FPos <= Length() && (FBreakChars.Contains(At(FPos)) || At(FPos) == '\r' || At(FPos) == '\n')) ++FPos;
        }
        if (!FExistingFold && FPos < Length()) FResult.append(FBreakText);
        FLineStart = FBreakPos + 1;
        FBreakPos = FLineStart;
        FExistingFold = false;
    }

    std::string_view FLine;
    std::string_view FBreakText;
    const TByteSet& FBreakChars;
    std::int64_t FMaxColumn;

    std::int64_t FColumn = 1;
    std::int64_t FPos = 1;
    std::int64_t FLineStart = 1;
    std::int64_t FBreakPos = 0;
    bool FInQuote = false;
    bool FExistingFold = false;
    std::string FResult;
};

}  // namespace

std::string WrapHeaderLine(std::string_view line, std::string_view breakText, const TByteSet& breakChars,
                           int maxColumn) {
    return TLineWrapper(line, breakText, breakChars, maxColumn).Run();
}

namespace {

// A continuation line begins with a blank or TAB: it holds no name that
// begins with anything else.
bool CanStandOnContinuation(std::string_view name) { return name.empty() || IsBlankOrTab(name[0]); }

}  // namespace

// ---- TIdHeaderList ----

bool TIdHeaderList::IsContinuationLine(int index) const {
    if (index < 0 || index >= LineCount()) return false;
    const std::string_view line = Line(static_cast<std::size_t>(index));
    return !line.empty() && IsBlankOrTab(line.front());
}

// The separator as names end at: without its blanks at the end.
std::string TIdHeaderList::NameSeparator() const { return TrimBlanksRight(Separator); }

// The length of the name in front of separator, 0 when there is none.
// Names compare without regard to ASCII case unless CaseSensitiveNames is set.
std::size_t TIdHeaderList::NameLengthOf(std::string_view line, std::string_view separator) const {
    if (separator.empty()) return 0;
    const bool letters = std::any_of(separator.begin(), separator.end(),
                                     [](char c) { return AsciiUpper(c) >= 'A' && AsciiUpper(c) <= 'Z'; });
    if (!letters) {
        const std::size_t at = line.find(separator);
        return at == std::string_view::npos ? 0 : at;
    }
    const auto same = [this](char c, char s) { return (CaseSensitiveNames ? c : AsciiUpper(c)) == s; };
    const auto at = std::search(line.begin(), line.end(), separator.begin(), separator.end(), same);
    return at == line.end() ? 0 : static_cast<std::size_t>(at - line.begin());
}

std::string TIdHeaderList::NameOfLine(int index) const {
    const std::string_view line = LineAt(index);
    const std::string_view name = line.substr(0, NameLengthOf(line, NameSeparator()));
    return CaseSensitiveNames ? std::string(name) : AsciiUpperCase(name);
}

// Every value read walks every header line, and a hostile header may have a
// million (continuation) lines, each up to the line limit long: a line is
// looked at only as far as the name sought and the separator behind it.
bool TIdHeaderList::LineHasName(std::string_view line, std::string_view name, std::string_view separator) const {
    if (!name.empty()) {
        // A line named so begins with the name: most lines differ within
        // its first letters, and continuation lines at the first, since no
        // letter is a blank in any case.
        if (line.size() < name.size() || !LocaleSameTextIgnoreCase(line.substr(0, name.size()), name)) return false;
        line = line.substr(0, name.size() + separator.size());
    }
    return LocaleSameTextIgnoreCase(line.substr(0, NameLengthOf(line, separator)), name);
}

int TIdHeaderList::FindName(std::string_view name) const {
    const std::string separator = NameSeparator();
    for (int i = 0; i < LineCount(); ++i)
        if (LineHasName(Line(static_cast<std::size_t>(i)), name, separator)) return i;
    return -1;
}

std::vector<int> TIdHeaderList::FindNames(const std::vector<std::string_view>& names) const {
    const std::string separator = NameSeparator();
    std::vector<int> found(names.size(), -1);
    std::size_t missing = names.size();
    // A line is held only against the names that begin with its first letter
    // in either case: a hostile header's many lines, continuation lines above
    // all, are passed over at one look each. An empty name may stand on any
    // line.
    std::array<std::vector<std::size_t>, 256> byFirstLetter;
    std::vector<std::size_t> empty;
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (names[k].empty())
            empty.push_back(k);
        else
            byFirstLetter[static_cast<unsigned char>(LocaleUpper(names[k][0]))].push_back(k);
    }
    for (int i = 0; i < LineCount() && missing > 0; ++i) {
        const std::string_view line = Line(static_cast<std::size_t>(i));
        const auto look = [&](std::size_t k) {
            if (found[k] == -1 && LineHasName(line, names[k], separator)) {
                found[k] = i;
                --missing;
            }
        };
        for (const std::size_t k : empty) look(k);
        if (!line.empty())
            for (const std::size_t k : byFirstLetter[static_cast<unsigned char>(LocaleUpper(line[0]))]) look(k);
    }
    return found;
}

std::string TIdHeaderList::ValueOfLine(int index) const {
    if (index < 0 || index >= LineCount()) return {};
    const std::string_view line = Line(static_cast<std::size_t>(index));
    const std::size_t valueStart = NameOfLine(index).size() + 1;
    std::string value = valueStart < line.size() ? std::string(line.substr(valueStart)) : std::string();
    if (UnfoldOnRead) {
        for (int next = index + 1; IsContinuationLine(next); ++next) {
            TrimBlanksInPlace(value);
            value += ' ';
            value += TrimmedBlanks(Line(static_cast<std::size_t>(next)));
        }
    }
    TrimBlanksInPlace(value);
    return value;
}

std::string TIdHeaderList::ReadValue(std::string_view name) const { return ValueOfLine(FindName(name)); }

void TIdHeaderList::RemoveContinuationLines(int index) {
    int end = index + 1;
    while (IsContinuationLine(end)) ++end;
    // One deletion for the whole run: one line at a time would move every
    // line behind it again for each.
    DeleteLines(index + 1, end - index - 1);
}

namespace {

// HeaderLinePieces of a text whose line breaks are all CR LF already.
TStringList PiecesAtCrLf(std::string_view broken) {
    TStringList pieces;
    std::size_t start = 0;
    while (start < broken.size()) {
        std::size_t end = broken.find("\r\n", start);
        if (end == std::string::npos) end = broken.size();
        std::string piece = TrimBlanksRight(std::string_view(broken).substr(start, end - start));
        // A fold made right behind a fold the text already had leaves a piece
        // of blanks only; written as an empty line it would end the header
        // block, and it adds nothing to the value when read back.
        if (!piece.empty()) {
            // A value holding its own CR LF must not start a header line of
            // its own ("Subject: x\r\nBcc: y"): what follows a break is kept
            // as a continuation of the value.
            if (!pieces.IsEmpty() && piece[0] != ' ' && piece[0] != '\t') piece.insert(0, 1, ' ');
            pieces.AppendLine(piece);
        }
        start = end + 2;
    }
    return pieces;
}

}  // namespace

TStringList HeaderLinePieces(std::string_view text) { return PiecesAtCrLf(WithCrLfBreaks(text)); }

TStringList TIdHeaderList::SplitFolded(std::string_view text) const {
    // Wrapping adds no break but CR LF: the pieces need no second pass over the breaks.
    return PiecesAtCrLf(WrapHeaderLine(WithCrLfBreaks(text), FoldBreakText, FoldBreakChars, FoldWidth));
}

void TIdHeaderList::ReplaceFolded(std::string_view text, int index) {
    TStringList pieces = SplitFolded(text);
    if (pieces.IsEmpty()) {
        // A header line of blanks only: nothing of it can be written.
        Delete(index);
        return;
    }
    const int last = pieces.LineCount() - 1;
    SetLine(index, pieces.LineAt(last));
    // All leading pieces in one insertion: one at a time would move the
    // pieces already placed again for every new one.
    pieces.Delete(last);
    InsertLines(index, pieces);
}

void TIdHeaderList::WriteValue(std::string_view name, std::string_view value) {
    WriteValueAt(FindName(name), name, value);
}

void TIdHeaderList::WriteValues(const std::vector<std::pair<std::string_view, std::string>>& values) {
    std::vector<std::string_view> names;
    for (const auto& entry : values) names.push_back(entry.first);
    std::vector<int> found = FindNames(names);
    for (std::size_t k = 0; k < values.size(); ++k) {
        const int at = found[k];
        const int countBefore = LineCount();
        WriteValueAt(at, values[k].first, values[k].second);
        // The lines behind the header written moved by what it gained or
        // lost. A name written once more, or one that may have stood on a
        // continuation line just rewritten, is looked up again: its first
        // line may have just been made or gone.
        for (std::size_t later = k + 1; later < values.size(); ++later) {
            if (LocaleSameTextIgnoreCase(names[later], names[k]) ||
                (found[later] > at && CanStandOnContinuation(names[later])))
                found[later] = FindName(names[later]);
            else if (at != -1 && found[later] > at)
                found[later] += LineCount() - countBefore;
        }
    }
}

void TIdHeaderList::WriteValueAt(int index, std::string_view name, std::string_view value) {
    int i = index;
    if (!value.empty()) {
        if (i == -1) {
            AppendLine({});
            i = LineCount() - 1;
        }
        std::string line(name);
        line += Separator;
        line += value;
        if (FoldOnWrite) {
            RemoveContinuationLines(i);
            ReplaceFolded(line, i);
        } else {
            SetLine(i, line);
        }
    } else if (i != -1) {
        if (FoldOnWrite) RemoveContinuationLines(i);
        Delete(i);
    }
}

// ---- TIdHeaderValues ----

TIdHeaderValues::TIdHeaderValues(const TIdHeaderList& headers, std::initializer_list<std::string_view> names)
    : FHeaders(headers), FNames(names), FLines(headers.FindNames(FNames)) {}

std::string TIdHeaderValues::ReadValue(std::string_view name) const {
    for (std::size_t k = 0; k < FNames.size(); ++k)
        if (FNames[k] == name) return FHeaders.ValueOfLine(FLines[k]);
    return FHeaders.ReadValue(name);
}
