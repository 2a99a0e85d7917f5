#pragma once

#include <QPushButton>

namespace corvane {

// A command button whose caption wraps onto further lines when it is wider than the button,
// as Windows command buttons do; a plain QPushButton would cut it at both sides. Where even
// that cuts it (a large desktop font), it is drawn smaller.
class MultiLineButton : public QPushButton {
    Q_OBJECT

public:
    MultiLineButton(const QString &caption, QWidget *parent);

    // The button's font, or a smaller one where its caption would be cut: the font the
    // caption is drawn in.
    QFont captionFont() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Fitted {
        QFont font;
        QSize size;
        QString text;
        QFont result;
    };
    mutable Fitted m_fitted;
};

} // namespace corvane
