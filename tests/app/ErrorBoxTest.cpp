/*
 * Tests how errors reach the user's message box. ErrorBoxText turns a raw byte message into the
 * shown text, adding a full stop only after a character whose code is above the dot's. RunGuarded
 * runs a callable and turns each exception it throws into one error, titled with the application
 * title, through the given UI services. The last test opens the real Qt message box and compares
 * its label's rendering with a plain-text label of the same geometry, proving that markup from a
 * server is shown as written.
 */
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <stdexcept>

#include "AppTestSupport.h"
#include "app/ApplicationTitle.h"
#include "app/ErrorBox.h"
#include "base/Exceptions.h"

namespace {

// Message is the raw byte string and Shown is the text expected in the box.
struct BoxTextCase {
    const char* Name;
    std::string Message;
    QString Shown;
};

std::ostream& operator<<(std::ostream& os, const BoxTextCase& c) { return os << c.Name; }

class ErrorBoxTextTest : public ::testing::TestWithParam<BoxTextCase> {};

TEST_P(ErrorBoxTextTest, DotAddedAfterACharacterAboveTheDot) {
    EXPECT_EQ(ErrorBoxText(GetParam().Message), GetParam().Shown);
}

// '/' directly follows '.' in ASCII, so "a/" gets a dot, while '-' precedes it, so "a-" does not.
// "Stop!" and the line-ending case keep their text because '!' and '\n' are below the dot. The two
// high-byte cases show that bytes above 127 count as characters and come out as Unicode.
INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorBoxTextTest,
    ::testing::Values(BoxTextCase{"Empty", "", ""}, BoxTextCase{"Letter", "Socket Error", "Socket Error."},
                      BoxTextCase{"EndsWithDot", "Done.", "Done."}, BoxTextCase{"Exclamation", "Stop!", "Stop!"},
                      BoxTextCase{"Hyphen", "a-", "a-"}, BoxTextCase{"Slash", "a/", "a/."},
                      BoxTextCase{"Digit", "550", "550."}, BoxTextCase{"LineBreak", "550 no\r\n", "550 no\r\n"},
                      BoxTextCase{"CodePageLetters",
                                  "Zeit\xFC"
                                  "berschreitung beim Lesen",
                                  QStringLiteral("Zeitьberschreitung beim Lesen.")},
                      BoxTextCase{"EndsWithHighByte", "\xCE\xF8\xE8\xE1\xEA\xE0", QStringLiteral("Ошибка.")}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(RunGuarded, ProgramAndLibraryExceptionsEndInOneBoxTitledWithTheApplicationTitle) {
    TFakeUi ui;
    // The third call throws nothing and must add no error, so three calls give exactly two errors.
    // The first error's text only needs to contain the socket message, while the runtime error's
    // text gets the closing dot: "broken" becomes "broken.".
    RunGuarded(ui, nullptr, [] { throw EIdSocketError(111, "Connection refused"); });
    RunGuarded(ui, nullptr, [] { throw std::runtime_error("broken"); });
    RunGuarded(ui, nullptr, [] {});
    ASSERT_EQ(ui.Errors.size(), 2u);
    EXPECT_EQ(ui.Errors[0].Title, QString::fromLatin1(ApplicationTitle));
    EXPECT_TRUE(ui.Errors[0].Text.contains("Connection refused")) << ui.Errors[0].Text.toStdString();
    EXPECT_EQ(ui.Errors[1].Text, "broken.");
}

// What the real error box shows of a text a server or a message controls:
// its label, rendered, beside a label that can only show plain text.
struct TShownBox {
    QString LabelText;
    QImage Shown;
    QImage AsWritten;
};

// A zero-delay timer fires only once an event loop runs, so this relies on ShowError showing the
// box modally; the lambda then acts while the box is open and seen still exists. It finds the
// label by Qt's internal object name and grabs it. It then renders the same text in a plain-text
// label copying font, wrapping, alignment, margins, indent and size, and closes the box with Ok so
// ShowError returns.
TShownBox ShowInRealErrorBox(const QString& text) {
    TShownBox seen;
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // With no modal message box nothing is grabbed, so Shown stays null and the test reports
        // that no box was shown.
        if (box == nullptr) return;
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            seen.LabelText = label->text();
            seen.Shown = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QLabel plain(label->text());
            plain.setTextFormat(Qt::PlainText);
            plain.setFont(label->font());
            plain.setWordWrap(label->wordWrap());
            plain.setAlignment(label->alignment());
            plain.setContentsMargins(label->contentsMargins());
            plain.setIndent(label->indent());
            plain.setMargin(label->margin());
            plain.resize(label->size());
            seen.AsWritten = plain.grab().toImage().convertToFormat(QImage::Format_RGB32);
        }
        box->done(QMessageBox::Ok);
    });
    TQtUiServices ui;
    ui.ShowError(nullptr, QString::fromLatin1(ApplicationTitle), text);
    return seen;
}

// A refusal a server words as a page: a heading, a link and a picture. A
// link would be drawn apart from the text around it, and would open.
TEST(RealErrorBox, ShowsMarkupAsWrittenWithNoLink) {
    const QString text = QStringLiteral(
        "-ERR <h2 style=\"color:red\">Passwort abgelaufen</h2>"
        "<a href=\"http://evil.example/reset\">hier erneuern</a><img src=\"/usr/share/pixmaps/debian-logo.png\">.");
    const TShownBox seen = ShowInRealErrorBox(text);
    ASSERT_FALSE(seen.Shown.isNull()) << "no error box was shown";
    EXPECT_EQ(seen.LabelText, text);
    // The two images match pixel for pixel only if the box drew the heading, link and image tags
    // as literal characters.
    EXPECT_TRUE(seen.Shown == seen.AsWritten) << "the box rendered the text as markup";
}

}  // namespace
