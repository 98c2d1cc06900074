/*
 * Tests for the MIME boundary stack, the classification of body lines, and the message parts
 * (texts and attachments) with their header properties, tallies, encoder choice, copying, saving
 * and ownership of temporary files. Raises checks both the exception type and its exact localized
 * message. The save tests build real files, symbolic and hard links, a named pipe and a file-size
 * limit to force failures, then check that the folder holds nothing beyond what the user had. The
 * exit test runs in a child process so that exit() can end it without destroying the parts.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "ChildProcess.h"
#include "ExpectRaises.h"
#include "FileBytes.h"
#include "FileSizeLimit.h"
#include "ScopedTempFolder.h"
#include "base/FileUtils.h"
#include "mime/IdMIMEBoundary.h"
#include "mime/IdMessageParts.h"

namespace {

// stat follows symbolic links, so a dangling link counts as missing.
bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Binary mode writes embedded NUL bytes and line ends unchanged, and the temporary stream
// truncates any older content before it is closed at the end of the statement.
void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Pairs a Content-Type value with the boundary expected from it, where empty means none.
struct TExtractCase {
    std::string value;
    std::string boundary;
};

TEST(MIMEBoundary, ExtractsTheBoundaryParameterInUpperCase) {
    // The parameter name matches in any case and also as the end of a longer name (x-boundary).
    // Surrounding quotes are dropped, even an unclosed opening one, and a semicolon inside quotes
    // is kept. A space after '=' keeps both the space and the quotes. An empty value or a missing
    // parameter gives "".
    const TExtractCase cases[] = {
        {"multipart/mixed; boundary=abc", "ABC"},
        {"multipart/related; boundary=abc; type=text/html", "ABC"},
        {"multipart/mixed; x-boundary=abc", "ABC"},
        {"text/plain", ""},
        {"", ""},
        {"multipart/mixed; boundary=", ""},
        {"multipart/mixed; boundary=\"----=_Part_0_1\"", "----=_PART_0_1"},
        {"multipart/mixed; BoundarY=\"q;r\"", "Q;R"},
        {"multipart/mixed; boundary=\"abc", "ABC"},
        {"multipart/mixed; boundary= \"abc\"", " \"ABC\""},
    };
    // Streaming the input names the failing case in the report.
    for (const auto& c : cases) EXPECT_EQ(TIdMIMEBoundary::ExtractFromContentType(c.value), c.boundary) << c.value;
}

TEST(MIMEBoundary, PushComparesOnlyTheTopAndIgnoresEmptyBoundaries) {
    // Pop and Top on an empty stack are harmless, and Top then gives "".
    TIdMIMEBoundary stack;
    stack.Pop();
    EXPECT_EQ(stack.Top(), "");
    stack.Push("abc");
    EXPECT_EQ(stack.Top(), "abc");
    // Push skips a value equal to the top in any case, and an empty one, so the count stays 1.
    stack.Push("ABC");
    stack.Push("");
    EXPECT_EQ(stack.Count(), 1);
    stack.Push("x");
    // Only the top is compared, so "abc" is pushed again above "x". LineAt(0) is the bottom of the
    // stack.
    stack.Push("abc");
    ASSERT_EQ(stack.Count(), 3);
    EXPECT_EQ(stack.Boundaries().LineAt(0), "abc");
    EXPECT_EQ(stack.Boundaries().LineAt(1), "x");
    EXPECT_EQ(stack.Boundaries().LineAt(2), "abc");
    stack.Pop();
    EXPECT_EQ(stack.Top(), "x");
    stack.ClearAll();
    EXPECT_EQ(stack.Count(), 0);
}

struct TLineCase {
    std::string line;
    std::string boundary;
    TBodyLineKind kind;
};

TEST(MIMEBoundary, ClassifiesBodyLinesAgainstABoundary) {
    using K = TBodyLineKind;
    // "." alone ends the message, while ".." is left ordinary because no unstuffing happens here.
    // A delimiter is "--" plus the boundary, compared case-insensitively, with the high bytes in
    // the last cases folding the same way. "--" plus the boundary plus "--" closes. Any trailing
    // space or extra character makes the line ordinary. With an empty boundary, "--" delimits and
    // "----" closes.
    const TLineCase cases[] = {
        {".", "B", K::MessageEnd},
        {"..", "B", K::Ordinary},
        {"--B", "B", K::Delimiter},
        {"--b", "B", K::Delimiter},
        {"--B--", "B", K::CloseDelimiter},
        {"--b--", "B", K::CloseDelimiter},
        {"--B ", "B", K::Ordinary},
        {"--BB", "B", K::Ordinary},
        {"-B", "B", K::Ordinary},
        {"B", "B", K::Ordinary},
        {"--", "", K::Delimiter},
        {"----", "", K::CloseDelimiter},
        {"--x", "", K::Ordinary},
        {"--\xE0\xE1", "\xC0\xC1", K::Delimiter},
        {"", "B", K::Ordinary},
        {"--B--x", "B", K::Ordinary},
    };
    for (const auto& c : cases) EXPECT_EQ(ClassifyBodyLine(c.line, c.boundary), c.kind) << c.line;
}

TEST(MessageParts, AttachmentFileNameComesFromItsPath) {
    // The file name is the text after the last backslash, colon or slash. A path without any of
    // them is its own name, and empty stays empty.
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\Temp\\a.dat", "a.dat"}, {"C:a.dat", "a.dat"}, {"", ""}, {"/tmp/b.txt", "b.txt"}, {"plain", "plain"}};
    for (const auto& [path, name] : cases) {
        TIdAttachment attachment(path);
        // The stored path is kept exactly as given.
        EXPECT_EQ(attachment.StoredPath, path);
        EXPECT_EQ(attachment.FileName, name);
    }
}

TEST(MessageParts, HeaderPropertiesReadAndWriteTheHeaderFields) {
    // Setting a property adds a header field, and setting it to "" removes the field again, so the
    // count goes from 2 to 1.
    TIdText text;
    text.SetContentType("text/plain");
    text.SetContentTransfer("base64");
    EXPECT_EQ(text.ContentType(), "text/plain");
    EXPECT_EQ(text.HeaderFields.LineCount(), 2);
    text.SetContentType("");
    EXPECT_EQ(text.ContentType(), "");
    EXPECT_EQ(text.HeaderFields.LineCount(), 1);
}

TEST(MessageParts, ItemsAndTheGenericAddCheckTheirLimits) {
    TIdMessageParts parts;
    parts.AddText();
    // An out-of-range index, negative or past the end, raises a list error that carries that
    // index.
    EXPECT_TRUE(Raises<EListError>([&] { parts.Items(-1); },
                                   "Listenindex \xFC"
                                   "berschreitet das Maximum (-1)"));
    EXPECT_TRUE(Raises<EListError>([&] { parts.Items(1); },
                                   "Listenindex \xFC"
                                   "berschreitet das Maximum (1)"));
    // The base part class cannot be created through the generic add. The failed calls add nothing,
    // so one part remains.
    EXPECT_TRUE(Raises<EIdCanNotCreateMessagePart>(
        [&] { parts.AddItem(); }, "TIdMessagePart kann nicht erzeugt werden. Verwenden Sie abgeleitete Klassen. "));
    EXPECT_EQ(parts.Count(), 1);
}

TEST(MessageParts, TallyCountsTextsAttachmentsAndRelatedParts) {
    // Tally on an empty list gives zeros.
    TIdMessageParts parts;
    parts.Tally();
    EXPECT_EQ(parts.TextPartTally + parts.AttachmentTally + parts.RelatedPartTally, 0);
    parts.AddText();
    // An attachment with a Content-ID header also counts as related, so the result is 2 texts, 2
    // attachments and 1 related part.
    parts.AddAttachment().ExtraHeaders.AppendLine("Content-ID: <a1>");
    parts.AddAttachment();
    parts.AddText();
    parts.Tally();
    EXPECT_EQ(parts.TextPartTally, 2);
    EXPECT_EQ(parts.AttachmentTally, 2);
    EXPECT_EQ(parts.RelatedPartTally, 1);
}

TEST(MessageParts, SelectEncoderKeepsTheOldSelectionOnAnUnknownName) {
    TIdMessageParts parts;
    // The default is "MIME", with encoder info already set.
    EXPECT_EQ(parts.AttachmentEncoding, "MIME");
    auto* mime = parts.EncoderInfo;
    ASSERT_NE(mime, nullptr);
    parts.SelectEncoder("uue");
    EXPECT_EQ(parts.AttachmentEncoding, "uue");
    EXPECT_NE(parts.EncoderInfo, mime);
    // An unknown name raises and leaves both the name and the info as they were.
    EXPECT_TRUE(Raises<EIdException>([&] { parts.SelectEncoder("nope"); }, "Botschafts-Encoder nicht gefunden: nope"));
    EXPECT_EQ(parts.AttachmentEncoding, "uue");
}

TEST(MessageParts, CopyFromCopiesOnlyBetweenPartsOfOneClass) {
    TIdAttachment source("/x/source.bin");
    source.SetContentType("application/octet-stream");
    source.SetContentTransfer("base64");
    source.SetContentDisposition("attachment");
    source.ExtraHeaders.AppendLine("Content-ID: <c>");
    TIdAttachment target("/y/target.bin");
    // The file name comes from the source, while the target keeps its own stored path. The header
    // properties and extra headers are copied.
    target.CopyFrom(&source);
    EXPECT_EQ(target.FileName, "source.bin");
    EXPECT_EQ(target.StoredPath, "/y/target.bin");
    EXPECT_EQ(target.ContentType(), "application/octet-stream");
    EXPECT_EQ(target.ContentTransfer(), "base64");
    EXPECT_EQ(target.ContentDisposition(), "attachment");
    EXPECT_EQ(target.ExtraHeaders.ReadValue("Content-ID"), "<c>");

    TIdText text;
    text.Body.AppendLine("line");
    TIdText textCopy;
    textCopy.CopyFrom(&text);
    EXPECT_EQ(textCopy.Body.JoinLines(), "line\r\n");
    // A part of another class or a null source raises a conversion error naming both sides.
    EXPECT_TRUE(Raises<EConvertError>([&] { target.CopyFrom(&text); },
                                      "TIdText kann nicht zu TIdAttachment zugewiesen werden"));
    EXPECT_TRUE(Raises<EConvertError>([&] { text.CopyFrom(nullptr); }, "nil kann nicht zu TIdText zugewiesen werden"));
}

TEST(MessageParts, SaveAsReplacesTheDestinationAndReportsFailure) {
    const std::string stored = NewTempFileName();
    const std::string destination = NewTempFileName();
    // The explicit length keeps the embedded NUL, making 11 bytes.
    WriteFile(stored, std::string("new\0content", 11));
    WriteFile(destination, "an older and longer file");
    TIdAttachment attachment(stored);
    // The longer destination is replaced whole, not overwritten in place, and the stored file is
    // left as it was.
    EXPECT_TRUE(attachment.SaveAs(destination));
    EXPECT_EQ(FileBytes(destination), std::string("new\0content", 11));
    EXPECT_EQ(FileBytes(stored), std::string("new\0content", 11));
    // A default attachment has an empty stored path, so opening the source fails, and the message
    // shows the empty name between two spaces.
    EXPECT_TRUE(Raises<EIdException>([&] { TIdAttachment().SaveAs(destination); },
                                     "Fehler beim Speichern der Anlage. Datei  kann nicht ge\xF6"
                                     "ffnet werden. No such file or directory"));
    // The missing folder makes creating the destination fail instead.
    const std::string missing = TempFolder() + "no/such/folder/x";
    EXPECT_TRUE(Raises<EIdException>([&] { attachment.SaveAs(missing); },
                                     "Fehler beim Speichern der Anlage. Datei \"" + missing +
                                         "\" kann nicht erstellt werden. No such file or directory"));
    ::unlink(stored.c_str());
    ::unlink(destination.c_str());
}

// Saving an attachment onto its own stored file (by its name, through a
// link or a second name) leaves the content as it was.
TEST(MessageParts, SaveAsOntoTheStoredFileItselfKeepsTheContent) {
    const std::string content("stored\0bytes", 12);
    const std::string stored = NewTempFileName();
    const std::string link = stored + "-link";
    const std::string hard = stored + "-hard";
    WriteFile(stored, content);
    // The name, the symbolic link and the hard link all reach the same inode, so the save must
    // read the content before anything truncates it.
    ASSERT_EQ(::symlink(stored.c_str(), link.c_str()), 0);
    ASSERT_EQ(::link(stored.c_str(), hard.c_str()), 0);
    const TIdAttachment attachment(stored);
    for (const std::string& destination : {stored, link, hard}) {
        SCOPED_TRACE(destination);
        EXPECT_TRUE(attachment.SaveAs(destination));
        EXPECT_EQ(FileBytes(stored), content);
        EXPECT_EQ(FileBytes(destination), content);
    }
    for (const std::string& path : {stored, link, hard}) ::unlink(path.c_str());
}

// A failed save names the chosen file and the system's reason after the one
// sentence, and leaves the file, link or pipe as the user had it, with
// nothing left beside it.
TEST(MessageParts, AFailedSaveAsKeepsWhatTheUserHad) {
    const TScopedTempFolder folder;
    const std::string stored = folder.Path() + "/stored";
    const std::string old = folder.Path() + "/old.dat";
    const std::string link = folder.Path() + "/link";
    const std::string pipe = folder.Path() + "/pipe";
    // A 1 MiB file under a 64 KiB size limit makes the write fail partway with EFBIG.
    WriteFile(stored, std::string(1 << 20, 'a'));
    WriteFile(old, "what the user had");
    ASSERT_EQ(::symlink(old.c_str(), link.c_str()), 0);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const TIdAttachment attachment(stored);
    for (const std::string& destination : {old, link}) {
        SCOPED_TRACE(destination);
        const TFileSizeLimit fullDisk(64 * 1024);
        EXPECT_TRUE(Raises<EIdException>(
            [&] { attachment.SaveAs(destination); },
            "Fehler beim Speichern der Anlage. Stream-Schreibfehler in Datei \"" + destination + "\". File too large"));
    }
    // Nobody reads the pipe: the save fails at once instead of waiting.
    EXPECT_TRUE(Raises<EIdException>([&] { attachment.SaveAs(pipe); },
                                     "Fehler beim Speichern der Anlage. Datei \"" + pipe +
                                         "\" kann nicht erstellt werden. No such device or address"));
    // After the failures the old file, the link and the pipe each keep their content or type.
    EXPECT_EQ(FileBytes(old), "what the user had");
    struct stat info {};
    EXPECT_TRUE(::lstat(link.c_str(), &info) == 0 && S_ISLNK(info.st_mode));
    EXPECT_TRUE(::lstat(pipe.c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
    // Four entries (stored, old.dat, link, pipe) mean no partial or temporary file was left beside
    // them.
    EXPECT_EQ(folder.Files("").size(), 4u);
}

TEST(MessageParts, AnAdoptedTemporaryFileGoesWithItsAttachmentOnly) {
    const std::string adopted = NewTempFileName();
    const std::string given = NewTempFileName();
    {
        TIdMessageParts parts;
        // Only the adopted file is owned. The path given to AddAttachment is left on disk after
        // Clear and after the list is destroyed.
        parts.AddAttachment().AdoptTemporaryFile(adopted);
        parts.AddAttachment(given);
        EXPECT_EQ(parts.Items(0).StoredPath, adopted);
        parts.Clear();
        EXPECT_FALSE(FileExists(adopted));
        EXPECT_TRUE(FileExists(given));
    }
    EXPECT_TRUE(FileExists(given));
    ::unlink(given.c_str());
}

// An attachment owns one file: taking another removes the one it had.
TEST(MessageParts, AdoptingAnotherFileRemovesTheFirst) {
    const TScopedTempFolder folder;
    const std::string first = NewTempFileName();
    const std::string second = NewTempFileName();
    {
        TIdAttachment attachment;
        attachment.AdoptTemporaryFile(first);
        // Adopting the file already held keeps it rather than removing it.
        attachment.AdoptTemporaryFile(first);
        EXPECT_TRUE(FileExists(first));
        attachment.AdoptTemporaryFile(second);
        EXPECT_FALSE(FileExists(first));
        EXPECT_EQ(attachment.StoredPath, second);
    }
    // Temporary names are made inside the scoped folder, so an empty listing shows the second file
    // went when the attachment was destroyed.
    EXPECT_TRUE(folder.Files().empty());
}

// The program may end through exit() called inside its event loop, and its
// windows, with the message shown, are never destroyed: the files go all the
// same.
TEST(MessageParts, AnAdoptedFileOfAnAttachmentNeverFreedIsGoneAtExit) {
    const TScopedTempFolder folder;
    const std::string given = NewTempFileName();
    // exit() inside the child skips the destructors of parts. The child returns 1 if the two files
    // were not both there before it exits.
    EXPECT_EQ(ExitCodeOfChild([&]() -> int {
                  TIdMessageParts parts;
                  parts.AddAttachment().AdoptTemporaryFile(NewTempFileName());
                  parts.AddAttachment(given);
                  if (folder.Files().size() != 2) return 1;
                  std::exit(0);
              }),
              0);
    // substr strips the folder path and its slash, so only the given file's bare name should
    // remain.
    EXPECT_EQ(folder.Files(), std::vector<std::string>{given.substr(folder.Path().size() + 1)});
}

}  // namespace
