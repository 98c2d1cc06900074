#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <utility>
#include <vector>

class QWidget;

// The windows' sans font (an installed one; the layout's own face is not
// there on this platform) at a pixel size.
QFont SansFont(int pixelSize, bool bold = false);

// A caption as it shows: the "&" of its access key removed, "&&" as "&".
QString ShownCaption(const QString& caption);

// The largest pixel size from nominal downwards at which every caption of
// the list fits the width beside it; never below the smallest readable size.
int FittingPixelSize(const QFont& font, int nominal, const std::vector<std::pair<QString, int>>& captionsAndWidths);

// The system colours the layout names.
QColor clWindow();
QColor clBtnFace();
inline QColor clRed() { return QColor(255, 0, 0); }
inline QColor clBlue() { return QColor(0, 0, 255); }

// An input field's background, in every state of the field (a disabled
// field shows it too).
void SetFieldColor(QWidget* field, const QColor& color);
QColor FieldColor(const QWidget* field);

// Text colour of a label.
void SetFontColor(QWidget* label, const QColor& color);
QColor FontColor(const QWidget* label);
