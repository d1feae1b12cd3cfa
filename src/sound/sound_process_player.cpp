#include "sound/sound_process_player.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTimer>

namespace {

// A helper that leaves a message unanswered this long has hung. Its first answer comes once
// it has started and loaded the sound system, well within this on a busy machine too.
constexpr int kAnswerMs = 5000;
// While a sound plays the helper is asked this often whether it still answers: a hung one would
// never report the end of the sound.
constexpr int kPingMs = 5000;
// A helper that has played its sound and is given nothing new for this long is ended, even when
// its player is not released (a sound tried in the settings window); a later `play` starts
// a new one.
constexpr int kIdleEndMs = 10000;
// A helper told to quit that is still there after this long is killed.
constexpr int kQuitGraceMs = 2000;

} // namespace

SoundProcessPlayer::SoundProcessPlayer(QObject *parent)
    : MediaPlayer(parent)
    , answerDeadline_(new QTimer(this))
    , pingTimer_(new QTimer(this))
    , idleEnd_(new QTimer(this))
{
    answerDeadline_->setSingleShot(true);
    answerDeadline_->setInterval(kAnswerMs);
    connect(answerDeadline_, &QTimer::timeout, this, [this] { helperLost(serial_); });
    pingTimer_->setInterval(kPingMs);
    connect(pingTimer_, &QTimer::timeout, this, [this] { send("ping"); });
    idleEnd_->setSingleShot(true);
    idleEnd_->setInterval(kIdleEndMs);
    connect(idleEnd_, &QTimer::timeout, this, &SoundProcessPlayer::endHelper);
}

SoundProcessPlayer::~SoundProcessPlayer()
{
    endHelper();
}

void SoundProcessPlayer::setHelperProgram(const QString &path)
{
    helper_ = path;
}

QString SoundProcessPlayer::helperProgram() const
{
    return helper_.isEmpty() ? defaultHelperProgram() : helper_;
}

QString SoundProcessPlayer::defaultHelperProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("urokomer_sound"));
}

void SoundProcessPlayer::clear()
{
    file_.clear();
    send("clear");
    becomeIdle();
}

void SoundProcessPlayer::setFileName(const QString &path)
{
    load("file", path);
}

void SoundProcessPlayer::prepare(const QString &path)
{
    load("prepare", path);
}

void SoundProcessPlayer::load(const QByteArray &word, const QString &path)
{
    file_ = path;
    playing_ = false;
    failedReported_ = false;
    pingTimer_->stop();
    idleEnd_->stop();
    if (!process_)
        start();
    send(word, path);
}

void SoundProcessPlayer::setVolume(double volume)
{
    volume_ = QString::number(qBound(0.0, volume, 1.0));
    send("volume", volume_);
}

void SoundProcessPlayer::setOutput(const QString &name)
{
    output_ = name;
    send("output", output_);
}

void SoundProcessPlayer::setRaiseOutput(double volume)
{
    raiseTo_ = QString::number(qBound(0.0, volume, 1.0));
    send("raise", raiseTo_);
}

void SoundProcessPlayer::play()
{
    playWith(QString());
}

// The helper times the sound by the same steady clock, which every process shares.
void SoundProcessPlayer::playHeardAt(const QDeadlineTimer &heardAt)
{
    playWith(QString::number(heardAt.deadlineNSecs()));
}

void SoundProcessPlayer::playWith(const QString &heardAtNs)
{
    if (file_.isEmpty())
        return;
    failedReported_ = false;
    if (!process_) { // the helper of this file has gone: a new one plays it
        start();
        send("file", file_);
    }
    playing_ = true;
    idleEnd_->stop();
    send("play", heardAtNs);
    pingTimer_->start();
}

void SoundProcessPlayer::stop()
{
    send("stop");
    becomeIdle();
}

void SoundProcessPlayer::release()
{
    file_.clear();
    playing_ = false;
    endHelper();
}

qint64 SoundProcessPlayer::helperProcessId() const
{
    return process_ ? process_->processId() : 0;
}

void SoundProcessPlayer::start()
{
    process_ = new QProcess(this);
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader_ = SoundChannelReader();
    unanswered_ = 0;
    const int serial = ++serial_;
    connect(process_, &QProcess::readyReadStandardOutput, this, &SoundProcessPlayer::readHelper);
    // From the event loop, never from inside the call that started or wrote to the helper.
    connect(process_, &QProcess::errorOccurred, this, [this, serial] { helperLost(serial); }, Qt::QueuedConnection);
    connect(process_, &QProcess::finished, this, [this, serial] { helperLost(serial); }, Qt::QueuedConnection);
    process_->start(helperProgram(), QStringList());
    send("volume", volume_);
    send("output", output_);
    send("raise", raiseTo_);
}

void SoundProcessPlayer::send(const QByteArray &word, const QString &argument)
{
    if (!process_)
        return;
    process_->write(soundMessage(word, argument));
    if (unanswered_++ == 0)
        answerDeadline_->start();
}

void SoundProcessPlayer::readHelper()
{
    reader_.append(process_->readAllStandardOutput());
    // A message may release this player or start another helper: each is read anew.
    while (const std::optional<SoundMessage> message = reader_.next())
        handle(*message);
    if (reader_.broken())
        helperLost(serial_);
}

void SoundProcessPlayer::handle(const SoundMessage &message)
{
    if (message.word == "ok") {
        if (unanswered_ > 0 && --unanswered_ == 0)
            answerDeadline_->stop();
        else if (unanswered_ > 0)
            answerDeadline_->start(); // it answers: the next answer has its own time
    } else if (message.word == "prepared") {
        emit prepared();
    } else if (message.word == "started") {
        emit started();
    } else if (message.word == "finished") {
        takeLatency(message.argument);
        becomeIdle();
        emit finished();
    } else if (message.word == "latency") { // measured ahead of the prepared sound
        takeLatency(message.argument);
    } else if (message.word == "output") {
        const QString word = message.argument.section(QLatin1Char(' '), 0, 0);
        if (const std::optional<OutputNotice> notice = outputNoticeOf(word))
            emit outputNotice(*notice, message.argument.section(QLatin1Char(' '), 1));
    } else if (message.word == "failed") {
        becomeIdle();
        reportFailure(soundFailureOf(message.argument));
    }
}

void SoundProcessPlayer::takeLatency(const QString &ms)
{
    // A sound the helper could not time says -1 (or nothing): the latency known stands.
    bool known = false;
    const int latency = ms.toInt(&known);
    if (known && latency >= 0)
        outputLatencyMs_ = qMin(latency, kMostOutputLatencyMs);
}

void SoundProcessPlayer::becomeIdle()
{
    playing_ = false;
    pingTimer_->stop();
    if (process_)
        idleEnd_->start();
}

void SoundProcessPlayer::helperLost(int serial)
{
    if (serial != serial_ || !process_)
        return; // news of a helper already ended
    // Not started, ended on its own, hung or talking nonsense: it is ended, and the file it was
    // to play has failed. The next file starts a new helper.
    if (process_->state() != QProcess::NotRunning)
        process_->kill();
    endHelper();
    playing_ = false;
    if (!file_.isEmpty())
        reportFailure(Failure::Player);
}

void SoundProcessPlayer::endHelper()
{
    answerDeadline_->stop();
    pingTimer_->stop();
    idleEnd_->stop();
    if (!process_)
        return;
    QProcess *ending = process_;
    process_ = nullptr;
    ++serial_;
    ending->disconnect(this);
    if (ending->state() == QProcess::NotRunning) {
        ending->deleteLater();
        return;
    }
    QCoreApplication *application = QCoreApplication::instance();
    if (!application) { // the program is ending: nothing is left to wait with
        ending->kill();
        ending->waitForFinished(kQuitGraceMs);
        delete ending;
        return;
    }
    // The helper quits when told or when its input closes; one that hangs is killed. Owned by
    // the application from now on: it goes when it has finished, at the latest with the
    // application, which ends it then.
    ending->write(soundMessage("quit"));
    ending->closeWriteChannel();
    ending->setParent(application);
    connect(ending, &QProcess::finished, ending, &QObject::deleteLater);
    QTimer::singleShot(kQuitGraceMs, ending, [ending] { ending->kill(); });
}

void SoundProcessPlayer::reportFailure(Failure why)
{
    // A file that cannot be played reports once, whatever else goes wrong with it.
    if (failedReported_)
        return;
    failedReported_ = true;
    emit failed(why);
}
