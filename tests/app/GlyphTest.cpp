/*
 * Tests the routine that gives speed and bit buttons a second, greyed copy of their picture for
 * the disabled state. MakeDisabledGlyphs walks a list of widgets and widens each button's glyph to
 * two images side by side: the original at left and its GreyLevel copy at right, with NumGlyphs
 * set to 2. The button then shows the right half while disabled. The tests pin the grey formula
 * with known colours, check the five converted buttons and the unconverted log button of the main
 * window, and map where in the list the routine stops.
 */
#include <QLabel>

#include "AppTestSupport.h"
#include "app/ButtonPictures.h"
#include "app/controls/GlyphButtons.h"

namespace {

struct GreyCase {
    const char* Name;
    QRgb Pixel;
    int Grey;
};

std::ostream& operator<<(std::ostream& os, const GreyCase& c) { return os << c.Name; }

class GreyLevelTest : public ::testing::TestWithParam<GreyCase> {};

// Grey is half the mean of red, green and blue, rounded down at each step, plus 96. White averages
// 255, halves to 127 and gives 223. Red averages 85 and gives 42 + 96 = 138. (1,1,0) averages 0
// and gives 96, and silver 192 maps to itself.
TEST_P(GreyLevelTest, MeanHalvedPlus96) {
    const auto& c = GetParam();
    // Through the routine itself: a one-pixel glyph.
    TSpeedButton button;
    QImage glyph(1, 1, QImage::Format_RGB32);
    glyph.setPixel(0, 0, c.Pixel);
    button.SetGlyph(glyph);
    MakeDisabledGlyphs({&button});
    ASSERT_EQ(button.Glyph().size(), QSize(2, 1));
    // The left half keeps the source pixel, with alpha forced opaque.
    EXPECT_EQ(button.Glyph().pixel(0, 0), c.Pixel | 0xFF000000u);
    EXPECT_EQ(button.Glyph().pixel(1, 0), qRgb(c.Grey, c.Grey, c.Grey));
    EXPECT_EQ(GreyLevel(c.Pixel), c.Grey);
}

INSTANTIATE_TEST_SUITE_P(
    Colours, GreyLevelTest,
    ::testing::Values(GreyCase{"Black", qRgb(0, 0, 0), 96}, GreyCase{"White", qRgb(255, 255, 255), 223},
                      GreyCase{"SilverStays", qRgb(192, 192, 192), 192},
                      GreyCase{"LightGrey", qRgb(200, 200, 200), 196}, GreyCase{"Red", qRgb(255, 0, 0), 138},
                      GreyCase{"Blue", qRgb(0, 0, 255), 138}, GreyCase{"Magenta", qRgb(255, 0, 255), 181},
                      GreyCase{"MeanRoundedDown", qRgb(1, 1, 0), 96}),
    [](const auto& info) { return std::string(info.param.Name); });

// Every pixel at its grey level (the table of known colours above pins the level).
QImage Grey(const QImage& image) {
    // Converting first gives every source a 32-bit RGB layout, so pixel and setPixel work on plain
    // RGB values.
    QImage grey = image.convertToFormat(QImage::Format_RGB32);
    for (int x = 0; x < grey.width(); ++x)
        for (int y = 0; y < grey.height(); ++y) {
            const int g = GreyLevel(grey.pixel(x, y));
            grey.setPixel(x, y, qRgb(g, g, g));
        }
    return grey;
}

struct StartUpGlyphCase {
    const char* Name;
    // A pointer to a member of TfmMain, so that one table row can name a button of the fixture's
    // Main window.
    TSpeedButton* TfmMain::*Button;
    QImage (*Picture)();
    int Side;
};

std::ostream& operator<<(std::ostream& os, const StartUpGlyphCase& c) { return os << c.Name; }

class StartUpGlyphTest : public WindowsTest, public ::testing::WithParamInterface<StartUpGlyphCase> {};

TEST_P(StartUpGlyphTest, OwnPictureLeftGreyCopyRightShownWhileDisabled) {
    const auto& c = GetParam();
    TSpeedButton* button = Main.*c.Button;
    const QImage own = c.Picture().convertToFormat(QImage::Format_RGB32);
    // The source picture must be a square of Side. The glyph is twice as wide, with the picture in
    // its left half and its Grey copy in its right half.
    ASSERT_EQ(own.size(), QSize(c.Side, c.Side));
    ASSERT_EQ(button->NumGlyphs(), 2);
    ASSERT_EQ(button->Glyph().size(), QSize(2 * c.Side, c.Side));
    EXPECT_EQ(button->Glyph().copy(0, 0, c.Side, c.Side).convertToFormat(QImage::Format_RGB32), own);
    EXPECT_EQ(button->Glyph().copy(c.Side, 0, c.Side, c.Side).convertToFormat(QImage::Format_RGB32), Grey(own));

    // Disabling switches CurrentImage to the grey half, and re-enabling switches it back.
    button->setEnabled(false);
    EXPECT_EQ(button->CurrentImage().convertToFormat(QImage::Format_RGB32), Grey(own));
    button->setEnabled(true);
    EXPECT_EQ(button->CurrentImage().convertToFormat(QImage::Format_RGB32), own);
}

INSTANTIATE_TEST_SUITE_P(Buttons, StartUpGlyphTest,
                         ::testing::Values(StartUpGlyphCase{"Add", &TfmMain::sbtAdd, AddPicture, 16},
                                           StartUpGlyphCase{"Delete", &TfmMain::sbtDelete, DeletePicture, 16},
                                           StartUpGlyphCase{"Send", &TfmMain::sbtSend, SendPicture, 32},
                                           StartUpGlyphCase{"SaveAttach", &TfmMain::sbtSaveAttach, SaveAttachPicture,
                                                            16},
                                           StartUpGlyphCase{"Get", &TfmMain::sbtGet, GetPicture, 32}),
                         [](const auto& info) { return std::string(info.param.Name); });

class ShowLogGlyphTest : public WindowsTest {};

// The log button keeps a single 24 by 24 image, so it is not among the buttons the window
// converts.
TEST_F(ShowLogGlyphTest, KeepsItsSingleImage) {
    EXPECT_EQ(Main.sbtShowLog->NumGlyphs(), 1);
    EXPECT_EQ(Main.sbtShowLog->Glyph().size(), QSize(24, 24));
}

// Three buttons with 16 x 16 pictures; the middle element is replaced by
// whatever should stop the routine.
class GlyphStopTest : public ::testing::Test {
protected:
    // All three buttons start with the 16 by 16 add picture, so an unconverted button is 16 wide
    // and a converted one is 32 wide with two glyphs.
    GlyphStopTest() {
        for (TSpeedButton* b : {&First, &Middle, &Last}) b->SetGlyph(AddPicture());
    }
    static bool Converted(const TSpeedButton& b) { return b.NumGlyphs() == 2 && b.Glyph().width() == 32; }
    TSpeedButton First, Middle, Last;
};

// A 32 by 16 glyph is not square. That button is left as it is, and so is every button after it,
// while the buttons before it are already converted.
TEST_F(GlyphStopTest, AGlyphThatIsNotSquareStopsAtThatButton) {
    QImage twoImages(32, 16, QImage::Format_RGB32);
    twoImages.fill(Qt::red);
    Middle.SetGlyph(twoImages);
    MakeDisabledGlyphs({&First, &Middle, &Last});
    EXPECT_TRUE(Converted(First));
    EXPECT_EQ(Middle.Glyph(), twoImages);
    EXPECT_EQ(Middle.NumGlyphs(), 1);
    EXPECT_FALSE(Converted(Last));
    EXPECT_EQ(Last.Glyph().size(), QSize(16, 16));
}

// A null picture does not halt the routine: the button still gets NumGlyphs 2 with an empty glyph,
// and Last is converted.
TEST_F(GlyphStopTest, AButtonWithoutAPictureDoesNotStopTheRoutine) {
    Middle.SetGlyph(QImage());
    MakeDisabledGlyphs({&First, &Middle, &Last});
    EXPECT_TRUE(Converted(First));
    EXPECT_TRUE(Middle.Glyph().isNull());
    EXPECT_EQ(Middle.NumGlyphs(), 2);
    EXPECT_TRUE(Converted(Last));
}

// A widget that is not a button ends the run the same way a non-square glyph does.
TEST_F(GlyphStopTest, AnElementThatIsNoButtonStopsThere) {
    QLabel notAButton;
    MakeDisabledGlyphs({&First, &notAButton, &Last});
    EXPECT_TRUE(Converted(First));
    EXPECT_FALSE(Converted(Last));
}

// Bit buttons are converted like speed buttons and show the grey half while disabled.
TEST_F(GlyphStopTest, PushButtonsWithAPictureAreConvertedToo) {
    TBitBtn push;
    push.SetGlyph(SaveAttachPicture());
    MakeDisabledGlyphs({&push, &Last});
    EXPECT_EQ(push.NumGlyphs(), 2);
    EXPECT_EQ(push.Glyph().size(), QSize(32, 16));
    push.setEnabled(false);
    EXPECT_EQ(push.CurrentImage().convertToFormat(QImage::Format_RGB32), Grey(SaveAttachPicture()));
    EXPECT_TRUE(Converted(Last));
}

// Each picture has SeeThroughColor in its lower-left pixel. The flag's size and three sample
// pixels are pinned as well.
TEST(Pictures, SeeThroughColourFillsTheLowerLeftPixel) {
    for (auto picture :
         {AddPicture, DeletePicture, SaveAttachPicture, SendPicture, GetPicture, ShowLogPicture, FlagPicture}) {
        const QImage image = picture();
        EXPECT_EQ(image.pixel(0, image.height() - 1), SeeThroughColor);
    }
    const QImage flag = FlagPicture();
    EXPECT_EQ(flag.size(), QSize(48, 48));
    EXPECT_EQ(flag.pixel(24, 14), qRgb(255, 255, 255));
    EXPECT_EQ(qBlue(flag.pixel(24, 24)), 166);
    EXPECT_EQ(qRed(flag.pixel(24, 34)), 213);
}

}  // namespace
