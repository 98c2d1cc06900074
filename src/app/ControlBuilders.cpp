/*
 * Builds the main window's controls. Each is created with new, given its parent (which, as its Qt
 * parent, deletes it) and placed at its bounds. Fields get the shared window colour, and
 * SetEditEnabled switches that colour with the enabled state. MemoText turns a memo's text back
 * into the code page with CR LF breaks.
 */
#include "app/ControlBuilders.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

#include "app/AnsiText.h"
#include "app/WindowLook.h"

TLabel* MakeLabel(QWidget* parent, const QString& caption, const QRect& bounds, QWidget* focusControl) {
    auto* label = new TLabel(caption, parent);
    label->setGeometry(bounds);
    // The label is tied to a control only when one is given.
    if (focusControl != nullptr) label->SetFocusControl(focusControl);
    return label;
}

QLineEdit* MakeEdit(QWidget* parent, const QRect& bounds, const QString& text, const QString& hint) {
    auto* edit = new QLineEdit(text, parent);
    edit->setGeometry(bounds);
    if (!hint.isEmpty()) edit->setToolTip(hint);
    // Starts in the enabled colour; SetEditEnabled changes it to clBtnFace when the field is
    // disabled.
    SetFieldColor(edit, clWindow());
    return edit;
}

QLineEdit* MakePasswordEdit(QWidget* parent, const QRect& bounds) {
    QLineEdit* edit = MakeEdit(parent, bounds);
    edit->setEchoMode(QLineEdit::Password);
    // One "*" for every character, as the layout asks, whatever the style.
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    return edit;
}

TSpinEdit* MakePortField(QWidget* parent, const QRect& bounds, int value) {
    auto* field = new TSpinEdit(parent);
    field->setGeometry(bounds);
    field->SetRange(0, 65535);
    field->SetValue(value);
    SetFieldColor(field, clWindow());
    return field;
}

QPlainTextEdit* MakeMemo(QWidget* parent, const QRect& bounds, const QString& text) {
    auto* memo = new QPlainTextEdit(text, parent);
    memo->setGeometry(bounds);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // TAB moves the focus instead of being typed into the memo.
    memo->setTabChangesFocus(true);
    return memo;
}

TListView* MakeList(QWidget* parent, const QRect& bounds, const std::vector<TListColumn>& columns, bool multiSelect) {
    auto* list = new TListView(columns, multiSelect, parent);
    list->setGeometry(bounds);
    return list;
}

TSpeedButton* MakeSpeedButton(QWidget* parent, const QRect& bounds, const QString& caption, QImage glyph) {
    auto* button = new TSpeedButton(parent);
    button->setGeometry(bounds);
    button->setText(caption);
    button->SetGlyph(std::move(glyph));
    return button;
}

void SetHint(QWidget* button, const QString& hint) {
    button->setToolTip(hint);
    button->setAccessibleName(hint);
}

void SetEditEnabled(TLabel* label, QWidget* field, bool enabled) {
    label->setEnabled(enabled);
    field->setEnabled(enabled);
    SetFieldColor(field, enabled ? clWindow() : clBtnFace());
}

std::string MemoText(const QPlainTextEdit* memo) {
    // The raw text separates lines with U+2029 or U+2028, so both are changed to LF before
    // conversion.
    QString raw = memo->document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
    // Characters the code page lacks become "?" here.
    const std::string text = ToAnsi(raw);
    std::string result;
    // Leaves room for one inserted CR per 32 bytes; the string grows if more are needed.
    result.reserve(text.size() + text.size() / 32);
    for (char c : text) {
        // Each LF becomes CR LF, so "a\nb" turns into "a\r\nb". No break is added after the last
        // line.
        if (c == '\n') result += '\r';
        result += c;
    }
    return result;
}
