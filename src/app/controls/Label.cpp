/*
 * Draws a plain-text caption through the style with its access key always underlined. A left press
 * followed by a left release inside the label becomes Click, and the pointer entering and leaving
 * is passed on as MouseEnter and MouseLeave.
 */
#include "app/controls/Label.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include "app/WindowLook.h"

TLabel::TLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
    setTextFormat(Qt::PlainText);
    // The platform drops the mark for a screen reader only when the label
    // has a control to focus.
    setAccessibleName(ShownCaption(caption));
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // TextShowMnemonic makes the style hide the & mark and underline the character after it,
    // whether or not a buddy is set; TextSingleLine keeps the caption on one row.
    const int flags = static_cast<int>(alignment()) | Qt::TextShowMnemonic | Qt::TextSingleLine;
    style()->drawItemText(&painter, contentsRect(), flags, palette(), isEnabled(), text(), foregroundRole());
}

void TLabel::mousePressEvent(QMouseEvent* event) {
    FPressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void TLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs a left press on the label and a left release inside its rectangle; dragging
    // out before releasing, or releasing another button, clears the state without a click.
    const bool clicked = FPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    FPressed = false;
    QLabel::mouseReleaseEvent(event);
    // Click is raised only after the base handler has run and FPressed is already reset.
    if (clicked) emit Click();
}

void TLabel::enterEvent(QEnterEvent* event) {
    QLabel::enterEvent(event);
    emit MouseEnter();
}

void TLabel::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    emit MouseLeave();
}
