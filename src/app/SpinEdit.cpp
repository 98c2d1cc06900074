/*
 * A spin box whose value is the edit's text, read each time it is asked for; stepping, SetValue
 * and losing the focus bring that text into range, while SetText does not.
 */
#include "SpinEdit.h"

#include <QLineEdit>
#include <algorithm>

#include "Cp1251.h"
#include "StrUtils.h"

TSpinEdit::TSpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setAccelerated(false);
}

// A maximum below the minimum is raised to it: SetRange(5, 2) gives the range 5..5.
void TSpinEdit::SetRange(int minValue, int maxValue) {
    FMinValue = minValue;
    FMaxValue = std::max(minValue, maxValue);
}

int TSpinEdit::Value() const { return ParseIntOrDefault(UnicodeToAnsi(text().toStdU16String()), 0); }

void TSpinEdit::SetValue(int value) { SetText(QString::number(InRange(value))); }

void TSpinEdit::SetText(const QString& text) { lineEdit()->setText(text); }

void TSpinEdit::stepBy(int steps) {
    // Summed in long long so a value near INT_MAX plus a step cannot overflow before the clamp: 10
    // + 3 in the range 0..12 gives 12.
    const long long stepped = static_cast<long long>(Value()) + steps;
    SetValue(static_cast<int>(std::clamp<long long>(stepped, FMinValue, FMaxValue)));
}

void TSpinEdit::focusOutEvent(QFocusEvent* event) {
    QAbstractSpinBox::focusOutEvent(event);
    // A text that is no number reads as 0, which is in range: it stays.
    const int value = Value();
    if (InRange(value) != value) SetValue(value);
}

int TSpinEdit::InRange(int value) const { return std::clamp(value, FMinValue, FMaxValue); }
