#include "sound/sound_outputs.h"

#include "sound/sound_channel.h"

#include <QProcess>
#include <QTimer>

namespace {

// A helper that has not listed the outputs by then is not waited for.
constexpr int kListMs = 5000;

} // namespace

SoundOutputs::SoundOutputs(const QString &helperProgram, QObject *parent)
    : QObject(parent)
    , helper_(helperProgram)
{
}

SoundOutputs::~SoundOutputs()
{
    if (process_) {
        process_->disconnect(this);
        process_->kill();
        process_->waitForFinished(1000);
    }
}

void SoundOutputs::list()
{
    if (process_)
        return; // the answer on its way answers this one too
    process_ = new QProcess(this);
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(process_, &QProcess::finished, this, &SoundOutputs::answered, Qt::QueuedConnection);
    connect(process_, &QProcess::errorOccurred, this, &SoundOutputs::answered, Qt::QueuedConnection);
    QTimer::singleShot(kListMs, process_, [this] { answered(); });
    process_->start(helper_, {QStringLiteral("--outputs")});
}

void SoundOutputs::answered()
{
    if (!process_)
        return;
    QProcess *process = process_;
    process_ = nullptr;
    process->disconnect(this);
    const bool whole = process->state() == QProcess::NotRunning && process->exitStatus() == QProcess::NormalExit
        && process->exitCode() == 0;
    const QList<SoundOutput> outputs = whole ? soundOutputsIn(process->readAllStandardOutput()) : QList<SoundOutput>();
    if (process->state() != QProcess::NotRunning)
        process->kill();
    process->waitForFinished(1000);
    process->deleteLater();
    emit listed(outputs);
}

QList<SoundOutput> soundOutputsIn(const QByteArray &answer)
{
    SoundChannelReader reader;
    reader.append(answer);
    QList<SoundOutput> outputs;
    while (const std::optional<SoundMessage> message = reader.next()) {
        const qsizetype tab = message->argument.indexOf(QLatin1Char('\t'));
        if (message->word != "sink" || tab <= 0)
            continue;
        outputs << SoundOutput{message->argument.left(tab), message->argument.mid(tab + 1)};
    }
    return outputs;
}
