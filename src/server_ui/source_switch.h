#pragma once

#include <QWidget>

// The two-position switch of the bell source: a rounded bar with a knob, "Сервер" on the left
// and "Локально" on the right. A click reports the side it landed on.
class SourceSwitch final : public QWidget {
    Q_OBJECT
public:
    explicit SourceSwitch(QWidget *parent = nullptr);

    // Puts the knob on the side of "Локально" (`local`) or of "Сервер".
    void showLocal(bool local);

    // The bar's designed size; the layout keeps it.
    QSize sizeHint() const override { return {56, 22}; }

signals:
    // `x` relative to the bar, and its width, as the click handler decides by them.
    void released(int x);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool local_ = false;
};
