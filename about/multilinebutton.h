#pragma once

#include <QPushButton>

namespace corvane {

// A command button whose caption wraps onto further lines when it is wider than the button,
// as Windows command buttons do; a plain QPushButton would cut it at both sides.
class MultiLineButton : public QPushButton {
    Q_OBJECT

public:
    MultiLineButton(const QString &caption, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace corvane
