#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>

// A timer that fires a few milliseconds after every wall-clock second boundary, re-aligned on
// every shot, so neither drift nor a slow handler nor a clock change ever accumulates.
class SecondTimer final : public QObject {
    Q_OBJECT
public:
    using Now = std::function<QDateTime()>;
    explicit SecondTimer(Now now, QObject *parent = nullptr);

    void start();
    void stop();
    bool isActive() const { return active_; }

    // Milliseconds from a time with `msec` past its second to the next shot.
    static int delayAfter(int msec);
    static constexpr int kLateMs = 5;

signals:
    void timeout();
    // Told when the timer starts or stops, not on every shot.
    void activeChanged(bool active);

private:
    void arm();
    void fire();

    Now now_;
    QTimer shot_;
    bool active_ = false;
};
