#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QProcess;

// An output of the sound server: its stable name, under which a choice is stored, and the
// description people know it by.
struct SoundOutput final {
    QString name;
    QString description;
};

// The sound server's outputs, asked of the sound helper (`urokomer_sound --outputs`) so that the
// program itself loads no sound system. `list` answers with `listed`, from the event loop: empty
// when there is no sound server or the helper does not answer.
class SoundOutputs final : public QObject {
    Q_OBJECT
public:
    explicit SoundOutputs(const QString &helperProgram, QObject *parent = nullptr);
    ~SoundOutputs() override;

    void list();

signals:
    void listed(const QList<SoundOutput> &outputs);

private:
    void answered();

    QString helper_;
    QProcess *process_ = nullptr;
};

// What the sound helper's answer lists.
QList<SoundOutput> soundOutputsIn(const QByteArray &answer);
