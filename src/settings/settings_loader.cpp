// LoadSetting: every stored setting into the controls and globals, in a fixed order. Setting
// a check box, track bar or chooser to a new value runs its handler, as a user's change would.

#include "settings/settings_window.h"

#include "platform/error_report.h"
#include "platform/picture_button.h"
#include "server/ip_address.h"
#include "shell/clock_widget.h"
#include "shell/menu_access.h"
#include "shell/program.h"
#include "shell/side_panel.h"
#include "timetable/timetable_file.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>

namespace {

const QString kTable = QStringLiteral("Setting");

// The volumes of the delivered settings template: a damaged volume must not silence the bells.
constexpr int kDeliveredAnnouncementVolume = 80;
constexpr int kDeliveredMusicVolume = 40;

} // namespace

void TForm3::LoadSetting()
{
    badNumbers_.clear();
    repairs_.clear();
    loadAnnouncements();
    loadServerAddress();
    loadTextColour();
    loadVisibility();
    loadVolumes();
    loadSoundChoices();
    loadSchemeOptions();
    loadGridSizes();
    for (const char *folder : {"local", "music", "server"})
        QDir().mkdir(program_.path(QString::fromLatin1(folder)));
    ServLockal();
    Pereschet_num_ur();
    program_.Form1->resize(program_.Form1->width(), 40);
    if (!badNumbers_.isEmpty())
        ErrorReport::show(QStringLiteral("Неверные сохранённые настройки, взяты значения по умолчанию: ")
                          + badNumbers_.join(QStringLiteral(", ")));
    // Told once: the values taken are stored, so the next start neither repeats the message
    // nor falls back again.
    for (const Repair &repair : repairs_)
        ZapisDan(kTable, QString::fromLatin1(repair.column), QString::number(repair.value), QString::fromLatin1(repair.id));
}

// A stored integer, or `fallback` (the control's design value) when the cell does not convert;
// the setting is then named in one message at the end of the load.
int TForm3::storedNumber(const char *column, const char *id, int fallback, const QString &what)
{
    bool ok = false;
    const int value = SchitDan(QString::fromLatin1(column), kTable, QString::fromLatin1(id)).toInt(&ok);
    if (ok)
        return value;
    badNumbers_ << what;
    repairs_.push_back({column, id, fallback});
    return fallback;
}

void TForm3::loadAnnouncements()
{
    GroupBox3->hide();
    const bool on = SchitDan(QStringLiteral("set_1"), kTable, QStringLiteral("5")) == QLatin1String("1");
    CheckBox1->setChecked(on);
    if (on) {
        sGroupBox4->show();
        GroupBox3->show();
    } else {
        sGroupBox4->hide();
    }
    const bool voice = SchitDan(QStringLiteral("set_1"), kTable, QStringLiteral("6")) == QLatin1String("1");
    (voice ? sRadioButton3 : sRadioButton4)->setChecked(true);
}

void TForm3::loadServerAddress()
{
    const QString address = SchitDan(QStringLiteral("set_1"), kTable, QStringLiteral("3"));
    sEdit2->setText(IpRes(address) ? address : QString());
    program_.state.ip_serv = sEdit2->text();

    const QString port = SchitDan(QStringLiteral("set_1"), kTable, QStringLiteral("4"));
    bool ok = false;
    const int number = port.toInt(&ok);
    sEdit3->setText(ok && number != -1 ? port : QString());
    program_.state.port_serv = sEdit3->text();
}

void TForm3::loadTextColour()
{
    const bool white = SchitDan(QStringLiteral("set_1"), kTable, QStringLiteral("8")) == QLatin1String("1");
    (white ? sRadioButton1 : sRadioButton2)->setChecked(true);
    program_.Form1->applyTextColour(white);
}

void TForm3::loadVisibility()
{
    const auto flag = [this](const char *column, const char *id) {
        return SchitDan(QString::fromLatin1(column), kTable, QString::fromLatin1(id)) == QLatin1String("1");
    };
    sCheckBox1->setChecked(flag("set_1", "9"));
    program_.Form4->setVisible(sCheckBox1->isChecked());
    CheckBox2->setChecked(flag("set_2", "9"));
    // Both hidden on a desktop without a tray (stored so before this program refused it): the
    // widget comes back, or the menu could never be reached again.
    if (hidesLastWayToMenu(program_.trayAvailable(), CheckBox2->isChecked(), sCheckBox1->isChecked()))
        CheckBox2->setChecked(true);
    program_.Form1->setVisible(CheckBox2->isChecked());
    CheckBox3->setChecked(flag("set_3", "1"));
}

void TForm3::loadVolumes()
{
    TrackBar1->setValue(storedNumber("set_2", "1", kDeliveredAnnouncementVolume, QStringLiteral("громкость оповещения")));
    TrackBar2->setValue(storedNumber("set_2", "2", kDeliveredMusicVolume, QStringLiteral("громкость музыки")));
    // The track bar brings the position onto its step of 5 from 55.
    const int width = storedNumber("set_3", "6", 55, QStringLiteral("ширина колонок"));
    TrackBar3->setValue(55 + (qBound(55, width, 100) - 55 + 2) / 5 * 5);
    const bool zero = SchitDan(QStringLiteral("set_3"), kTable, QStringLiteral("2")) == QLatin1String("1");
    CheckBox4->setChecked(zero);
    program_.state.nul_ur = zero ? 1 : 0;
}

void TForm3::loadSoundChoices()
{
    const QString names[] = {QStringLiteral("звук начала урока"), QStringLiteral("звук перемены"),
                             QStringLiteral("звук окончания уроков")};
    for (int which = 1; which <= 3; ++which) {
        const SoundBox box = soundBox(which);
        if (SchitDan(QStringLiteral("set_2"), kTable, QString::fromLatin1(box.randomCell)) == QLatin1String("1")) {
            box.random->setChecked(true);
            box.chooser->setEnabled(false);
            box.preview->setEnabled(false);
            continue;
        }
        const int index = storedNumber("set_2", box.indexCell, 0, names[which - 1]);
        if (index >= 0 && index < box.chooser->count())
            box.chooser->setCurrentIndex(index);
        box.chosen->setChecked(true);
        enableChooser(box);
    }
}

void TForm3::loadSchemeOptions()
{
    const auto flag = [this](const char *id) {
        return SchitDan(QStringLiteral("set_3"), kTable, QString::fromLatin1(id)) == QLatin1String("1");
    };
    // At load the entry is only brought in line: made and copied when on, and when off only
    // the autostart copy goes (the program-folder entry stays).
    const QSignalBlocker quiet(CheckBox5);
    CheckBox5->setChecked(flag("4"));
    if (CheckBox5->isChecked())
        makeAutostartEntries();
    else
        autostartEntry().removeAutostart();
    CheckBox6->setChecked(flag("5"));
    CheckBox7->setChecked(flag("3"));
    program_.state.Switch =
        SchitDan(QStringLiteral("set_1"), kTable, QStringLiteral("7")) == QLatin1String("1") ? 1 : 0;
    PologSwitch();
    DejstvSwitch();
}

void TForm3::loadGridSizes()
{
    const QString format = program_.config.dateFormat;
    const QDate today = program_.clock->now().date();
    const QString last = SchitDan(QStringLiteral("set_3"), kTable, QStringLiteral("9"));
    if (last.isEmpty()) {
        ZapisDan(kTable, QStringLiteral("set_3"), today.toString(format), QStringLiteral("9"));
    } else {
        const QDate lastReset = QDate::fromString(last, format);
        if (!lastReset.isValid())
            badNumbers_ << QStringLiteral("дата сброса размеров расписания");
        if (!lastReset.isValid() || lastReset.daysTo(today) > 60) {
            ZapisDan(kTable, QStringLiteral("set_3"), QStringLiteral("17"), QStringLiteral("7"));
            ZapisDan(kTable, QStringLiteral("set_3"), QStringLiteral("6"), QStringLiteral("8"));
            ZapisDan(kTable, QStringLiteral("set_3"), today.toString(format), QStringLiteral("9"));
        }
    }
    // The grid is built this large at every start: a damaged size must not build a giant one.
    const struct {
        const char *id;
        int fallback;
        int largest;
        int *global;
        const char *what;
    } sizes[] = {
        {"7", 17, kMaxClasses, &program_.state.klass, "число классов расписания"},
        {"8", 6, kMaxLessons, &program_.state.max_ur, "число уроков расписания"},
    };
    for (const auto &size : sizes) {
        const QString id = QString::fromLatin1(size.id);
        const QString what = QString::fromUtf8(size.what);
        if (SchitDan(QStringLiteral("set_3"), kTable, id).isEmpty())
            ZapisDan(kTable, QStringLiteral("set_3"), QString::number(size.fallback), id);
        int value = storedNumber("set_3", size.id, size.fallback, what);
        if (value < 1 || value > size.largest) {
            if (!badNumbers_.contains(what)) {
                badNumbers_ << what;
                repairs_.push_back({"set_3", size.id, size.fallback});
            }
            value = size.fallback;
        }
        *size.global = value;
    }
}
