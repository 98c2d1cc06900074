#pragma once

#include <QAbstractSpinBox>

// A number field with up and down arrows. Its value is its text as typed,
// read as a whole number (a text that is no number reads as 0); the range
// is applied to the text only when the field is left or stepped, so a
// number typed and used at once is read as typed.
class TSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    void SetRange(int minValue, int maxValue);

    int Value() const;
    // Shows the value brought into the range.
    void SetValue(int value);
    void SetText(const QString& text);

    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool IsLeftByTheUser(const QFocusEvent& event) const;
    int InRange(int value) const;

    int FMinValue = 0;
    int FMaxValue = 100;
};
