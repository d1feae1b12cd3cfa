#pragma once

#include <QList>
#include <QString>

#include <optional>

struct pa_context;
struct pa_mainloop;

// An output of the sound server as the helper finds it: its stable name, what it is called on
// screen, whether it is muted and its loudest channel's volume (1 for 100 %).
struct OutputState final {
    QString name;
    QString description;
    bool muted = false;
    double volume = 1;
    QList<quint32> levels; // the volume of each channel, as the server counts it
};

// Short, synchronous questions to the sound server about its outputs, each on a connection of
// its own that is closed when it is answered: nothing is held between bells. A server that does
// not answer within a second counts as not there.
class OutputControl final {
public:
    // The outputs there are now, in the server's order; empty without a sound server.
    static QList<OutputState> outputs();
    // The output called `name`, or the server's default for ""; nothing when there is no such
    // output (unplugged) or no server.
    static std::optional<OutputState> find(const QString &name);
    // Sets the mute and volume (1 for 100 %) of output `name`, all its channels alike; false
    // where the server refused or is not there.
    static bool set(const QString &name, bool muted, double volume);
    // Puts an output back as it was found, each channel at its own volume.
    static bool restore(const OutputState &was);

private:
    OutputControl();
    ~OutputControl();
    bool connected() const { return context_ != nullptr; }
    // Runs the loop once, waiting at most 20 ms; false when the loop broke.
    bool turn();
    // Runs the loop until `done` is set or the time is up; false when the time ran out.
    bool waitFor(const bool &done);
    std::optional<OutputState> sink(const QByteArray &name);
    bool setSink(const QByteArray &name, bool muted, const QList<quint32> &levels);

    pa_mainloop *loop_ = nullptr;
    pa_context *context_ = nullptr;
};
