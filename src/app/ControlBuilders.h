#pragma once

// The main window's controls, each made at the place and size its layout
// gives, with the look every field of the window shares; and a memo's text
// read back as the program keeps text.

#include <QImage>
#include <QRect>
#include <QString>
#include <string>
#include <vector>

#include "app/controls/GlyphButtons.h"
#include "app/controls/Label.h"
#include "app/controls/ListView.h"
#include "app/controls/SpinEdit.h"

class QLineEdit;
class QPlainTextEdit;
class QWidget;

TLabel* MakeLabel(QWidget* parent, const QString& caption, const QRect& bounds, QWidget* focusControl = nullptr);
QLineEdit* MakeEdit(QWidget* parent, const QRect& bounds, const QString& text = {}, const QString& hint = {});
QLineEdit* MakePasswordEdit(QWidget* parent, const QRect& bounds);
// A port number field: 0 to 65535.
TSpinEdit* MakePortField(QWidget* parent, const QRect& bounds, int value);
// A wrapping memo without scroll bars; TAB moves the focus on.
QPlainTextEdit* MakeMemo(QWidget* parent, const QRect& bounds, const QString& text = {});
TListView* MakeList(QWidget* parent, const QRect& bounds, const std::vector<TListColumn>& columns, bool multiSelect);
TSpeedButton* MakeSpeedButton(QWidget* parent, const QRect& bounds, const QString& caption, QImage glyph);
// A button without a caption is named by its hint, shown on pointing and
// read by a screen reader.
void SetHint(QWidget* button, const QString& hint);
// A field and its caption enabled together; a disabled field shows the
// button face colour.
void SetEditEnabled(TLabel* label, QWidget* field, bool enabled);
// A memo's text as the control holds it: lines separated by CR LF, no
// break added after the last one. The raw text keeps a no-break space,
// which the plain-text form would turn into a blank.
std::string MemoText(const QPlainTextEdit* memo);
