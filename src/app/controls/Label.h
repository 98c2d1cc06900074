#pragma once

#include <QLabel>

// A caption label. Its access key is underlined whether or not it has a
// control to focus (Alt with the key moves the focus only when it has one),
// and it reports clicks and the pointer coming and going. A screen reader
// hears its caption without the access-key mark, also when it has no control.
class TLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLabel(const QString& caption, QWidget* parent = nullptr);

    void SetFocusControl(QWidget* control) { setBuddy(control); }

signals:
    void Click();
    void MouseEnter();
    void MouseLeave();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool FPressed = false;
};
