/*
 * Tests TSpinEdit as a port field ranged 0 to 65535. Value() reads the text as typed, and the text
 * itself keeps what was typed. The range is applied only when the field loses the focus to another
 * control, when it steps, or when SetValue is called. A table of typed texts drives the
 * parameterised test, and separate tests cover arrow keys, focus reasons and SetValue.
 */
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>

#include "AppTestSupport.h"
#include "app/controls/SpinEdit.h"

namespace {

struct PortCase {
    const char* Name;
    QString Typed;
    int Value;           // read at once, as typed
    QString AfterLeave;  // the text once the field has lost the focus
    QString AfterStepUp;
};

// Lets the test framework print a case by its name in failure messages.
std::ostream& operator<<(std::ostream& os, const PortCase& c) { return os << c.Name; }

class PortFieldTest : public ::testing::TestWithParam<PortCase> {
protected:
    PortFieldTest() { Field.SetRange(0, 65535); }
    // A Tab focus-out counts as moving to another control, so it applies the range.
    void Leave() {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(&Field, &out);
    }
    TSpinEdit Field;
};

// For "70000", Value() is 70000 at once, leaving turns the text into "65535", and stepping up from
// 70000 also gives "65535". For "$FF", the value is 255, leaving keeps "$FF", and a step writes
// "256".
TEST_P(PortFieldTest, ReadAsTypedRangeAppliedOnLeavingOrStepping) {
    const auto& c = GetParam();
    Field.SetText(c.Typed);
    EXPECT_EQ(Field.Value(), c.Value);
    EXPECT_EQ(Field.text(), c.Typed);
    Leave();
    EXPECT_EQ(Field.text(), c.AfterLeave);

    // Typed again, because leaving may have rewritten the text.
    Field.SetText(c.Typed);
    Field.stepBy(1);
    EXPECT_EQ(Field.text(), c.AfterStepUp);
}

INSTANTIATE_TEST_SUITE_P(Texts, PortFieldTest,
                         ::testing::Values(PortCase{"InRange", "25", 25, "25", "26"},
                                           PortCase{"AboveRange", "70000", 70000, "65535", "65535"},
                                           PortCase{"Negative", "-5", -5, "0", "0"},
                                           PortCase{"NoNumber", "abc", 0, "abc", "1"},
                                           PortCase{"Empty", "", 0, "", "1"},
                                           PortCase{"Hexadecimal", "$FF", 255, "$FF", "256"},
                                           PortCase{"LeadingBlanks", "  42", 42, "  42", "43"},
                                           PortCase{"TooLongForANumber", "99999999999", 0, "99999999999", "1"},
                                           PortCase{"Top", "65535", 65535, "65535", "65535"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PortFieldKeys, TypedTextIsReadAtOnceAndArrowKeysStepWithinRange) {
    TSpinEdit field;
    field.SetRange(0, 65535);
    field.SetValue(0);
    field.show();
    field.activateWindow();
    field.setFocus();
    // Ctrl+A selects the "0" that SetValue wrote, so the typed digits replace it.
    QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&field, "65534");
    EXPECT_EQ(field.Value(), 65534);
    // The first step gives 65535, and the second one stays there at the top of the range.
    QTest::keyClick(&field, Qt::Key_Up);
    QTest::keyClick(&field, Qt::Key_Up);
    EXPECT_EQ(field.text(), "65535");
    QTest::keyClick(&field, Qt::Key_Down);
    EXPECT_EQ(field.Value(), 65534);
}

TEST(PortFieldFocus, OnlyMovingToAnotherControlAppliesTheRange) {
    // Tab and mouse moves leave the field for another control and apply the range; window
    // activation and popups keep "70000".
    const std::pair<Qt::FocusReason, const char*> cases[] = {{Qt::TabFocusReason, "65535"},
                                                             {Qt::MouseFocusReason, "65535"},
                                                             {Qt::ActiveWindowFocusReason, "70000"},
                                                             {Qt::PopupFocusReason, "70000"}};
    for (const auto& [reason, expected] : cases) {
        // A fresh field for each reason, so no earlier focus-out has already applied the range.
        TSpinEdit field;
        field.SetRange(0, 65535);
        field.SetText("70000");
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(&field, &out);
        EXPECT_EQ(field.text().toStdString(), expected) << "focus reason " << reason;
    }
}

TEST(PortFieldRange, SetValueKeepsTheValueInRange) {
    TSpinEdit field;
    field.SetRange(0, 65535);
    // Unlike SetText, SetValue applies the range at once: -1 becomes 0, and 1 << 20 (1048576)
    // becomes 65535.
    field.SetValue(-1);
    EXPECT_EQ(field.text(), "0");
    field.SetValue(1 << 20);
    EXPECT_EQ(field.text(), "65535");
}

}  // namespace
