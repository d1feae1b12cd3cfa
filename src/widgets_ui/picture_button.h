#pragma once

#include <QLabel>

// A picture that reacts to the mouse like a button: a click, mouse moves. To a screen reader it
// is a button named by its accessible name, or else by its tooltip.
class PictureButton final : public QLabel {
    Q_OBJECT
public:
    explicit PictureButton(QWidget *parent = nullptr);

signals:
    void clicked();
    void mouseMoved();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
};
