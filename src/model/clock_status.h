#pragma once

#include <QObject>
#include <QString>

// What the clock widget shows and whether the clock ticks: the one place where the widget's
// text lives. The tick writes the state of the day here; the server link and the editor stop
// the clock and write a notice ("Список звонков пуст", "Ожидание подключения ...") here. The
// widget and the timetable's strip follow the signals; nobody reads a label back.
class ClockStatus final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QString &text() const { return text_; }
    // The text reports the state of the day (the timetable's strip shows it), not a notice.
    bool showsDayState() const { return showsDayState_; }
    bool arrowsShown() const { return arrowsShown_; }
    // What the widget shows: the text, with the note after the scheme's name on its first line.
    QString shownText() const
    {
        const qsizetype lineEnd = text_.indexOf(QLatin1String("\r\n"));
        if (note_.isEmpty() || lineEnd < 0)
            return text_;
        return text_.left(lineEnd) + QStringLiteral(" (") + note_ + QLatin1Char(')') + text_.mid(lineEnd);
    }

    // A notice in place of the state of the day ("Список звонков пуст").
    void setText(const QString &text) { show(text, false); }
    // The state of the day, as the clock found it this second.
    void setDayState(const QString &text) { show(text, true); }
    // A note on where the clock's scheme comes from ("ожидание сервера"), "" for none.
    void setNote(const QString &note)
    {
        if (note == note_)
            return;
        note_ = note;
        emit shownTextChanged(shownText());
    }
    void start() { setTicking(true); }
    void stop() { setTicking(false); }
    // The arrows that step through the schemes: hidden while there is no scheme to step through.
    void setArrowsShown(bool shown)
    {
        if (shown == arrowsShown_)
            return;
        arrowsShown_ = shown;
        emit arrowsShownChanged(shown);
    }
    // The text itself: hidden once the last scheme is deleted, shown again when a scheme is
    // loaded or the list is found empty.
    void setTextShown(bool shown)
    {
        if (shown == textShown_)
            return;
        textShown_ = shown;
        emit textShownChanged(shown);
    }
    // The clock stops and shows `text` in place of the state of the day, without arrows.
    void showNotice(const QString &text)
    {
        stop();
        setArrowsShown(false);
        setText(text);
    }

signals:
    void shownTextChanged(const QString &text);
    void tickingChanged(bool ticking);
    void arrowsShownChanged(bool shown);
    void textShownChanged(bool shown);

private:
    void show(const QString &text, bool dayState)
    {
        showsDayState_ = dayState;
        if (text == text_)
            return;
        text_ = text;
        emit shownTextChanged(shownText());
    }

    // Told even when unchanged: a start after a stop made behind the status's back still starts.
    void setTicking(bool ticking)
    {
        emit tickingChanged(ticking);
    }

    QString text_ = QStringLiteral("Перейдите в настройки");
    QString note_;
    bool arrowsShown_ = false;
    bool textShown_ = true;
    bool showsDayState_ = false;
};
