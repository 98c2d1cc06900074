#include "app/controls/SpinEdit.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <algorithm>

#include "app/AnsiText.h"
#include "base/StrUtils.h"

TSpinEdit::TSpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setAccelerated(false);
}

void TSpinEdit::SetRange(int minValue, int maxValue) {
    FMinValue = minValue;
    FMaxValue = std::max(minValue, maxValue);
}

int TSpinEdit::Value() const { return ParseIntOrDefault(ToAnsi(text()), 0); }

void TSpinEdit::SetValue(int value) { SetText(QString::number(InRange(value))); }

void TSpinEdit::SetText(const QString& text) { lineEdit()->setText(text); }

void TSpinEdit::stepBy(int steps) {
    const long long stepped = static_cast<long long>(Value()) + steps;
    SetValue(static_cast<int>(std::clamp<long long>(stepped, FMinValue, FMaxValue)));
}

void TSpinEdit::focusOutEvent(QFocusEvent* event) {
    QAbstractSpinBox::focusOutEvent(event);
    // Only the user moving on to another control leaves the field. A
    // dialogue that starts disables the field (the focus goes elsewhere) and
    // must still read the port as typed; another window or a popup taking
    // the focus leaves the field where it was.
    if (!IsLeftByTheUser(*event)) return;
    // A text that is no number reads as 0, which is in range: it stays.
    const int value = Value();
    if (InRange(value) != value) SetValue(value);
}

bool TSpinEdit::IsLeftByTheUser(const QFocusEvent& event) const {
    return isEnabled() && event.reason() != Qt::ActiveWindowFocusReason && event.reason() != Qt::PopupFocusReason;
}

int TSpinEdit::InRange(int value) const { return std::clamp(value, FMinValue, FMaxValue); }
