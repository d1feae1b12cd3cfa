#pragma once

#include "sound/media_player.h"
#include "sound/sound_channel.h"

class QProcess;
class QTimer;

// A player whose sound plays in the helper program `urokomer_sound`, started when a file is set
// and ended by `release`, so that the program itself never loads the sound system. A helper
// that cannot start, ends on its own or stops answering reports `failed` (Failure::Player) once
// and is ended; the next file starts a new one. A helper left with nothing to play for a while ends on its own.
class SoundProcessPlayer final : public MediaPlayer {
    Q_OBJECT
public:
    explicit SoundProcessPlayer(QObject *parent = nullptr);
    ~SoundProcessPlayer() override;

    // The helper program; by default `urokomer_sound` beside this program.
    void setHelperProgram(const QString &path);
    QString helperProgram() const;
    // `urokomer_sound` beside this program.
    static QString defaultHelperProgram();

    void clear() override;
    void setFileName(const QString &path) override;
    void prepare(const QString &path) override;
    QString fileName() const override { return file_; }
    void setVolume(double volume) override;
    void play() override;
    void playHeardAt(const QDeadlineTimer &heardAt) override;
    void stop() override;
    bool isPlaying() const override { return playing_; }
    int outputLatencyMs() const override { return outputLatencyMs_; }
    // A latency beyond this is no sound server's to start a bell early by.
    static constexpr int kMostOutputLatencyMs = 500;
    void release() override;
    void setOutput(const QString &name) override;
    void setRaiseOutput(double volume) override;

    // The helper's process id while one runs, else 0.
    qint64 helperProcessId() const;

private:
    void load(const QByteArray &word, const QString &path);
    // "play", with the moment the sound is to be heard (steady clock, ns) or "" for at once.
    void playWith(const QString &heardAtNs);
    void start();
    void send(const QByteArray &word, const QString &argument = QString());
    void readHelper();
    void handle(const SoundMessage &message);
    void helperLost(int serial);
    void becomeIdle();
    // From "finished" or "latency": the latency the helper measured, in ms.
    void takeLatency(const QString &ms);
    void endHelper();
    void reportFailure(Failure why);

    QProcess *process_ = nullptr;
    int serial_ = 0;           // of the current helper, so that news of an ended one is ignored
    SoundChannelReader reader_;
    int unanswered_ = 0;       // messages the helper has not yet answered
    QTimer *answerDeadline_;   // a helper that answers nothing for this long has hung
    QTimer *pingTimer_;        // while playing: asks the helper whether it still answers
    QTimer *idleEnd_;          // after a sound ended or was stopped: ends the unused helper
    QString helper_; // "" for the default
    QString file_;
    QString volume_ = QStringLiteral("1");
    QString output_;                     // "" for the default
    QString raiseTo_ = QStringLiteral("0");
    bool playing_ = false;
    int outputLatencyMs_ = -1; // as the helper measured it when a sound last started
    bool failedReported_ = false;
};
