#include <stdexcept>

#include "AppTestSupport.h"
#include "app/ApplicationTitle.h"
#include "app/ErrorBox.h"
#include "base/Exceptions.h"

namespace {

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
    RunGuarded(ui, nullptr, [] { throw EIdSocketError(111, "Connection refused"); });
    RunGuarded(ui, nullptr, [] { throw std::runtime_error("broken"); });
    RunGuarded(ui, nullptr, [] {});
    ASSERT_EQ(ui.Errors.size(), 2u);
    EXPECT_EQ(ui.Errors[0].Title, QString::fromLatin1(ApplicationTitle));
    EXPECT_TRUE(ui.Errors[0].Text.contains("Connection refused")) << ui.Errors[0].Text.toStdString();
    EXPECT_EQ(ui.Errors[1].Text, "broken.");
}

}  // namespace
