#pragma once

#include <QPointer>
#include <QWidget>

// Gives the focus back, when it goes out of scope, to the control of a
// window that had it when it was made. A mail dialogue disables the control
// the user was in, and the platform then moves the focus on to the next one
// it can take (the tab header): the user should find it where it was.
class TFocusReturn {
public:
    explicit TFocusReturn(QWidget* window);
    ~TFocusReturn();
    TFocusReturn(const TFocusReturn&) = delete;
    TFocusReturn& operator=(const TFocusReturn&) = delete;

private:
    QPointer<QWidget> FControl;
};
