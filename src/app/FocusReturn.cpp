/*
 * Records the window's focused control on creation and refocuses it on destruction if it is still
 * enabled.
 */
#include "app/FocusReturn.h"

TFocusReturn::TFocusReturn(QWidget* window) : FControl(window->focusWidget()) {}

TFocusReturn::~TFocusReturn() {
    if (FControl != nullptr && FControl->isEnabled()) FControl->setFocus(Qt::OtherFocusReason);
}
