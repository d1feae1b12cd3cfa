/*
 * Builds the settings window in code and runs what concerns it as a whole: its two sizes, its
 * yes/no question, the sound lists and the work done on closing. The constructor builds the groups
 * in a fixed order, since later ones use the server link and the column made earlier, and connects
 * the handlers once the controls exist. Closing the full window stores a changed server address,
 * restarts the clock on the scheme selected in the editor and applies the bell source again. Sound
 * lists, music files and the current scheme go into the shared program state, where combo_vibor
 * marks chooser changes made by the program.
 */
#include "settings_window/settings_window.h"

#include "editor/bell_editor.h"
#include "model/program_context.h"
#include "platform/busy_cursor.h"
#include "platform/enter_clicks.h"
#include "platform/error_report.h"
#include "platform/event_log.h"
#include "platform/file_listing.h"
#include "platform/picture_button.h"
#include "server/server_connection.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The geometry counts from the parent's corner, and the parent owns the box.
QGroupBox *group(const QString &caption, const char *name, QWidget *parent, const QRect &geometry)
{
    auto *box = new QGroupBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(geometry);
    return box;
}

QSlider *trackBar(int from, int to, int step, QWidget *parent)
{
    auto *bar = new QSlider(Qt::Horizontal, parent);
    bar->setRange(from, to);
    bar->setSingleStep(step);
    bar->setPageStep(step);
    bar->setTickInterval(step);
    bar->setValue(from);
    // A drag lands on the step as the keys and the page clicks do.
    if (step > 1) {
        // actionTriggered arrives when the slider's position has moved but its value has not yet
        // followed. Correcting the position here means valueChanged reports whole steps only, so
        // no value in between is stored.
        QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [bar, from, step](int action) {
            if (action != QAbstractSlider::SliderMove)
                return;
            // Steps are counted from the low end, not from zero. With from 55 and step 5, a drag
            // to 63 gives 8 / 5 = 1.6, rounded to 2, so the bar lands on 65; a drag to 62 gives
            // 1.4, rounded to 1, so it lands on 60.
            const int onStep = from + int(std::lround(double(bar->sliderPosition() - from) / step)) * step;
            if (onStep != bar->sliderPosition())
                bar->setSliderPosition(onStep);
        });
    }
    return bar;
}

} // namespace

// The order of the build calls matters: buildCalendarAndWarning adds to the column made by
// buildProchee, and buildEditor connects to the link made by buildUpperBand. showSchemesIn needs
// both the link and the editor.
SettingsWindow::SettingsWindow(ProgramContext &program)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint
                           | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    , program_(program)
{
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(QStringLiteral("Урокомер 1.0.6 (60127)"));
    setFixedSize(950, 782);
    // A compact font, so every caption fits its group at the window's fixed size.
    QFont compact = font();
    compact.setPointSizeF(8);
    setFont(compact);
    buildUpperBand();
    buildProchee();
    buildCalendarAndWarning();
    buildEditor();
    buildOverlay();
    link->showSchemesIn(*editor);
    connect(link, &ServerConnection::sourceEntered, this, &SettingsWindow::bellSourceEntered);
    MediaPlayer1 = program_.makeMediaPlayer(this);
    // Connected only after building, so the default checks and slider values set by the build
    // methods are not stored over the user's settings.
    connectHandlers();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    FormCreate();
}

void SettingsWindow::buildUpperBand()
{
    sGroupBox2 = group(QStringLiteral("Настройки"), "sGroupBox2", this, {10, 10, 685, 320});

    auto *server = group(QStringLiteral("Сервер"), "sGroupBox3", sGroupBox2, {10, 25, 180, 85});
    auto *serverForm = new QGridLayout(server);
    sEdit2 = new QLineEdit(server);
    sEdit3 = new QLineEdit(server);
    serverForm->addWidget(new QLabel(QStringLiteral("Адрес (IP)"), server), 0, 0);
    serverForm->addWidget(sEdit2, 0, 1);
    serverForm->addWidget(new QLabel(QStringLiteral("Порт"), server), 1, 0);
    serverForm->addWidget(sEdit3, 1, 1);

    sGroupBox4 = group(QString(), "sGroupBox4", sGroupBox2, {200, 25, 95, 85});
    auto *kind = new QVBoxLayout(sGroupBox4);
    sRadioButton3 = new QRadioButton(QStringLiteral("Голос"), sGroupBox4);
    sRadioButton4 = new QRadioButton(QStringLiteral("Звонок"), sGroupBox4);
    // The two buttons exclude each other because they share the parent sGroupBox4; the checked one
    // is only a starting state.
    sRadioButton3->setChecked(true);
    kind->addWidget(sRadioButton3);
    kind->addWidget(sRadioButton4);

    auto *colour = group(QStringLiteral("Цвет текста на панели задач"), "sGroupBox1", sGroupBox2,
                         {305, 25, 180, 85});
    auto *colours = new QVBoxLayout(colour);
    sRadioButton1 = new QRadioButton(QStringLiteral("Белый"), colour);
    sRadioButton2 = new QRadioButton(QStringLiteral("Черный"), colour);
    colours->addWidget(sRadioButton1);
    colours->addWidget(sRadioButton2);

    GroupBox1 = group(QStringLiteral("Загружать расписание"), "GroupBox1", sGroupBox2, {495, 25, 185, 85});
    // Made here because buildEditor later connects to the link's signals and to its retryTimer.
    link = new ServerConnection(program_, GroupBox1);

    auto *volume = group(QStringLiteral("Громкость"), "GroupBox2", sGroupBox2, {10, 115, 290, 85});
    auto *volumes = new QGridLayout(volume);
    TrackBar1 = trackBar(0, 100, 1, volume);
    TrackBar2 = trackBar(0, 100, 1, volume);
    // The captions carry the 0 themselves: both bars start at 0 and valueChanged fires only on a
    // change, so a stored volume of 0 would not make the handlers write the text.
    Label14 = new QLabel(QStringLiteral("Оповещение - 0"), volume);
    Label15 = new QLabel(QStringLiteral("Музыка - 0"), volume);
    volumes->addWidget(Label14, 0, 0);
    volumes->addWidget(TrackBar1, 0, 1);
    volumes->addWidget(Label15, 1, 0);
    volumes->addWidget(TrackBar2, 1, 1);

    CheckBox1 = new QCheckBox(QStringLiteral("Оповещение"), sGroupBox2);
    CheckBox1->setGeometry(312, 140, 125, 22);

    auto *width = group(QStringLiteral("Ширина колонок в расписании"), "GroupBox4", sGroupBox2,
                        {440, 115, 240, 85});
    // The only bar here with a step above 1, so the only one whose drags are snapped: 55, 60, 65
    // and so on up to 100.
    TrackBar3 = trackBar(55, 100, 5, width);
    (new QVBoxLayout(width))->addWidget(TrackBar3);

    GroupBox3 = group(QStringLiteral("Звук"), "GroupBox3", sGroupBox2, {10, 205, 670, 110});
    buildSoundBoxes(GroupBox3);
}

// Builds three alike boxes from a table. Each row holds the addresses of the members to fill, so
// the loop creates the controls through them and the rest of the class uses the plain pointers.
// Each pair of radio buttons has its own box as parent, which keeps the choice in one box from
// clearing that in another.
void SettingsWindow::buildSoundBoxes(QWidget *parent)
{
    auto *row = new QHBoxLayout(parent);
    row->setContentsMargins(6, 4, 6, 6);
    row->setSpacing(6);
    const struct {
        const char *caption;
        QRadioButton **chosen;
        QRadioButton **random;
        QComboBox **chooser;
        PictureButton **preview;
        // Image5Click finds its row by this name, so it must stay equal to the name in that
        // handler's table.
        const char *previewName;
        bool randomChecked;
    } boxes[] = {
        {"Начало урока", &RadioButton1, &RadioButton2, &ComboBox1, &Image5, "Image5", false},
        {"Перемена", &RadioButton3, &RadioButton4, &ComboBox2, &Image6, "Image6", true},
        {"Окончание уроков", &RadioButton5, &RadioButton6, &ComboBox3, &Image7, "Image7", true},
    };
    for (const auto &b : boxes) {
        auto *box = new QGroupBox(QString::fromUtf8(b.caption), parent);
        auto *grid = new QGridLayout(box);
        *b.random = new QRadioButton(QStringLiteral("Случайное"), box);
        *b.chosen = new QRadioButton(QStringLiteral("Выбранное"), box);
        (b.randomChecked ? *b.random : *b.chosen)->setChecked(true);
        *b.chooser = new QComboBox(box);
        (*b.chooser)->setMinimumWidth(140);
        grid->setContentsMargins(4, 4, 4, 4);
        *b.preview = new PictureButton(box);
        (*b.preview)->setObjectName(QString::fromLatin1(b.previewName));
        (*b.preview)->setPixmap(style()->standardIcon(QStyle::SP_MediaPlay).pixmap(20, 20));
        (*b.preview)->setToolTip(QStringLiteral("Прослушать"));
        // The preview stands beside the two choices, so the chooser has the box's whole width
        // for the longest file name.
        auto *choice = new QHBoxLayout;
        choice->setSpacing(4);
        choice->addWidget(*b.random);
        choice->addWidget(*b.chosen);
        choice->addStretch();
        choice->addWidget(*b.preview);
        grid->addLayout(choice, 0, 0);
        grid->addWidget(*b.chooser, 1, 0);
        // The equal stretch of 1 gives the three boxes the same share of the width.
        row->addWidget(box, 1);
    }
}

void SettingsWindow::buildProchee()
{
    // As wide as its longest caption, "Перемена вместо окончания уроков", needs.
    Rct_prochee = group(QStringLiteral("Прочее"), "Rct_prochee", this, {698, 10, 247, 320});
    auto *column = new QVBoxLayout(Rct_prochee);
    column->setContentsMargins(4, 9, 4, 9);
    sCheckBox1 = new QCheckBox(QStringLiteral("Отображать боковую панель"), Rct_prochee);
    CheckBox2 = new QCheckBox(QStringLiteral("Информация на панели задач"), Rct_prochee);
    CheckBox3 = new QCheckBox(QStringLiteral("Музыка во время перемены"), Rct_prochee);
    CheckBox4 = new QCheckBox(QStringLiteral("Есть нулевой урок"), Rct_prochee);
    CheckBox7 = new QCheckBox(QStringLiteral("Перемена вместо окончания уроков"), Rct_prochee);
    CheckBox5 = new QCheckBox(QStringLiteral("Автозапуск"), Rct_prochee);
    // This order is the order on screen, not that of the names: CheckBox7 comes before CheckBox5,
    // and CheckBox6 is placed under the editor instead.
    for (QCheckBox *box : {sCheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox7, CheckBox5}) {
        box->setStyleSheet(QStringLiteral("QCheckBox { padding: 2px 0px; spacing: 4px; }"));
        column->addWidget(box);
    }
    column->addStretch();
    ButtonLog = new QPushButton(QStringLiteral("Журнал работы"), Rct_prochee);
    ButtonLog->setObjectName(QStringLiteral("ButtonLog"));
    // The button is the column's last item. buildCalendarAndWarning inserts at count() - 1, so
    // with 8 items here its first widget goes to position 7 and its second to 8, both between the
    // stretch and this button.
    column->addWidget(ButtonLog);
}

void SettingsWindow::buildEditor()
{
    sGroupBox5 = group(QStringLiteral("Звонки"), "sGroupBox5", this, {10, 340, 930, 432});
    // Gives the editor a yes/no question without tying it to this window's overlay. The overlay is
    // made later, by buildOverlay, so the editor must not ask anything before the constructor has
    // got that far.
    editor = new BellEditor(program_, sGroupBox5, [this](const QString &question) {
        return askYesNo(question) == QStringLiteral("Да");
    });
    // Loading the local list stops the link's retry timer, so a pending retry does not fire into
    // it.
    connect(editor, &BellEditor::localListLoading, link->retryTimer, &QTimer::stop);
    // The editor follows the source: it edits local schemes only.
    connect(link, &ServerConnection::sourceEntered, editor, &BellEditor::setEditingAllowed);
    connect(link, &ServerConnection::sourceApplied, editor, &BellEditor::ComboEnabl);
    connect(link, &ServerConnection::sourceSwitched, editor, &BellEditor::renumberLessons);
    CheckBox6 = new QCheckBox(QStringLiteral("Проигрывать схемы по порядку"), sGroupBox5);
    // The box ends at 400 + 22 = 422, just inside the group's height of 432.
    CheckBox6->setGeometry(10, 400, 260, 22);
}

// The question is a frame inside the window rather than a dialog of its own. It belongs to no
// layout, so askYesNo places it by hand, and it stays hidden until then.
void SettingsWindow::buildOverlay()
{
    Rct_soobDlg = new QFrame(this);
    Rct_soobDlg->setObjectName(QStringLiteral("Rct_soobDlg"));
    Rct_soobDlg->setFixedSize(297, 148);
    Rct_soobDlg->setStyleSheet(QStringLiteral(
        "#Rct_soobDlg { background: white; border: 1px solid #717171; }"));
    auto *shadow = new QGraphicsDropShadowEffect(Rct_soobDlg);
    shadow->setBlurRadius(12);
    shadow->setOffset(2, 2);
    Rct_soobDlg->setGraphicsEffect(shadow);

    LabelSoob2 = new QLabel(QStringLiteral("Внимание!"), Rct_soobDlg);
    LabelSoob2->setGeometry(0, 0, 297, 25);
    LabelSoob2->setAlignment(Qt::AlignCenter);
    LabelSoob2->setStyleSheet(QStringLiteral("color: #2D2D2D; font-weight: bold;"));

    LabelSoob1 = new QLabel(Rct_soobDlg);
    LabelSoob1->setGeometry(10, 25, 277, 77);
    LabelSoob1->setAlignment(Qt::AlignCenter);
    LabelSoob1->setWordWrap(true);
    // Plain text keeps a question that contains characters such as "<" from being read as markup.
    LabelSoob1->setTextFormat(Qt::PlainText);

    ButtonSoob1 = new QPushButton(QStringLiteral("Да"), Rct_soobDlg);
    // The buttons stand evenly in the 297 wide frame: 48 to the left, 90 for each button, 21
    // between them and 48 to the right.
    ButtonSoob1->setGeometry(48, 110, 90, 28);
    ButtonSoob2 = new QPushButton(QStringLiteral("Нет"), Rct_soobDlg);
    ButtonSoob2->setGeometry(159, 110, 90, 28);
    connect(ButtonSoob1, &QPushButton::clicked, this, &SettingsWindow::ButtonSoob1Click);
    connect(ButtonSoob2, &QPushButton::clicked, this, &SettingsWindow::ButtonSoob2Click);
    clickOnEnter(ButtonSoob1);
    clickOnEnter(ButtonSoob2);
    Rct_soobDlg->hide();
}

void SettingsWindow::FormCreate()
{
    openSettingsDatabase();

    // Music during breaks: listed once, at creation.
    program_.state.musicFiles.clear();
    program_.state.lastMusicTrack = -1;
    listFilesUnder(program_.path(QStringLiteral("music")), program_.state.musicFiles);
    // Taken only after the listing has returned. Events may be handled meanwhile, and code run by
    // them can see a partly filled list with the earlier count.
    program_.state.musicTrackCount = int(program_.state.musicFiles.size());
}

// The busy cursor object lives until the read has returned.
QString SettingsWindow::readCell(const QString &pole, const QString &tbl, const QString &id)
{
    const BusyCursor busy;
    return program_.settings.store().read(pole, tbl, id);
}

// Writing goes through the program's settings, because store() hands out the store for reading
// only.
bool SettingsWindow::writeCell(const QString &tbl, const QString &stlb, const QString &dan, const QString &id)
{
    return program_.settings.writeCell(tbl, stlb, dan, id);
}

const SettingsStore &SettingsWindow::store() const
{
    return program_.settings.store();
}

// Shows the question over the window and returns only when it is settled, as the text "Да" or
// "Нет". While the program is ending it answers "Нет" without showing anything, so that no new
// wait holds up the exit.
QString SettingsWindow::askYesNo(const QString &s)
{
    if (program_.isEnding())
        return QStringLiteral("Нет");
    Rct_soobDlg->show();
    // Worked out each time because showForm changes the window's size: at 950 by 782 the frame
    // goes to 326, 317, and at 650 by 490 to 176, 171.
    Rct_soobDlg->move((width() - Rct_soobDlg->width()) / 2, (height() - Rct_soobDlg->height()) / 2);
    Rct_soobDlg->raise();
    // An empty resDial means that the question is still open; the tests below and hideEvent rely
    // on it, so the last answer must be cleared.
    resDial.clear();
    sGroupBox2->setEnabled(false);
    sGroupBox5->setEnabled(false);
    LabelSoob1->setText(s);
    ButtonSoob1->setFocus();

    // Timers and other windows go on while the question waits. The loop also ends when the
    // application is told to exit; an unanswered question then counts as "Нет".
    QEventLoop wait;
    // Must be connected before the loop starts, or an answer would not end it. The loop is local,
    // so the connection disappears with it when the method returns.
    connect(this, &SettingsWindow::dialAnswered, &wait, &QEventLoop::quit);
    if (resDial.isEmpty())
        wait.exec();
    if (resDial.isEmpty())
        resDial = QStringLiteral("Нет");

    // Reached however the wait ended, so the groups disabled above do not stay disabled.
    Rct_soobDlg->hide();
    sGroupBox2->setEnabled(true);
    sGroupBox5->setEnabled(true);
    return resDial;
}

void SettingsWindow::ButtonSoob1Click()
{
    // The answer is set before the signal, because askYesNo reads it as soon as its loop has
    // ended.
    resDial = QStringLiteral("Да");
    emit dialAnswered();
}

void SettingsWindow::ButtonSoob2Click()
{
    resDial = QStringLiteral("Нет");
    emit dialAnswered();
}

// Lists the three sound folders into the program state and shows the bare file names. Paths and
// items are added in the same order, so an index in a chooser is also the index of its path in the
// state's list.
void SettingsWindow::fillSoundChoosers()
{
    const struct {
        const char *folder;
        QStringList *paths;
        QComboBox *chooser;
    } choosers[] = {
        {"sound/1/begin", &program_.state.beginSounds, ComboBox1},
        {"sound/1/peremena", &program_.state.breakSounds, ComboBox2},
        {"sound/1/end", &program_.state.endSounds, ComboBox3},
    };
    for (const auto &c : choosers) {
        c.paths->clear();
        listFilesUnder(program_.path(QString::fromLatin1(c.folder)), *c.paths);
        // The first item added becomes the selected one: that is the program's change, not a
        // choice to store.
        program_.state.combo_vibor = 0;
        c.chooser->clear();
        for (const QString &file : std::as_const(*c.paths))
            c.chooser->addItem(fileNameOf(file));
        program_.state.combo_vibor = 1;
    }
    // Leaves each chooser on its first file, or on none when the folder is empty. That is not the
    // stored choice; chooseStoredSound has to bring that back.
    for (const auto &c : choosers) {
        program_.state.combo_vibor = 0;
        c.chooser->setCurrentIndex(c.chooser->count() > 0 ? 0 : -1);
        program_.state.combo_vibor = 1;
    }
}

// Whenever the listing calls the given step, waiting events are handled, which keeps the program
// responsive in large folders. Handlers can therefore run before the list is complete.
void SettingsWindow::listFilesUnder(const QString &Path, QStringList &mem)
{
    listFilesDepthFirst(Path, mem, [] { QCoreApplication::processEvents(); });
}

// Switches between the full settings window and a small one with the bell schedules only. Hiding
// sGroupBox2 is more than looks: FormClose reads it to tell which of the two is being closed.
void SettingsWindow::showForm(bool full, int today)
{
    if (full)
        setFixedSize(950, 782);
    else
        setFixedSize(650, 490);
    for (QWidget *part : {static_cast<QWidget *>(CheckBox6), static_cast<QWidget *>(sGroupBox2),
                          static_cast<QWidget *>(Rct_prochee)})
        part->setVisible(full);
    // With the upper band hidden, the editor's group moves up from 340 to 10 to take its place.
    sGroupBox5->move(10, full ? 340 : 10);
    editor->showView(full, today);
}

// These four pass the call on, so code that holds the window need not know the link or the editor.
void SettingsWindow::showSourceOnSwitch() { link->showSourceOnSwitch(); }
void SettingsWindow::storeAndApplyBellSource() { link->storeAndApplyBellSource(); }
void SettingsWindow::applyBellSource() { link->applyBellSource(); }
void SettingsWindow::renumberLessons() { editor->renumberLessons(); }

void SettingsWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    FormClose();
}

// isHidden is true only for a group hidden by its own call, not for one whose window is merely
// closed, so it still tells the small view from the full one here. The address is stored before
// applyBellSource, which thus runs with the new one in the state. The clock and the retry timer
// are stopped before the scheme is loaded again.
void SettingsWindow::FormClose()
{
    // Opened for the bell schedules only: nothing to store, the clock stays as it is.
    if (sGroupBox2->isHidden())
        return;
    storeServerAddressIfChanged();
    program_.clockStatus.stop();
    link->retryTimer->stop();
    restartClockOnSelectedScheme();
    applyBellSource();
    renumberLessons();
}

// Compares the fields with the copies in the program state and updates those copies along with the
// settings; otherwise the next closing would find a difference again and store the same text once
// more.
void SettingsWindow::storeServerAddressIfChanged()
{
    AppState &s = program_.state;
    if (sEdit2->text() == s.serverAddress && sEdit3->text() == s.serverPort)
        return;
    // Both are stored when either changed, as typed.
    program_.settings.setText(Setting::serverAddress, sEdit2->text());
    s.serverAddress = sEdit2->text();
    program_.settings.setText(Setting::serverPort, sEdit3->text());
    s.serverPort = sEdit3->text();
}

// Loads the scheme selected in the editor and starts the clock on it. With an empty list the clock
// is not started: it stays stopped after FormClose and shows a text instead.
void SettingsWindow::restartClockOnSelectedScheme()
{
    ClockStatus &status = program_.clockStatus;
    QListWidget *list = editor->sListView2;
    if (list->count() == 0) {
        status.setArrowsShown(false);
        static const QStringList linkTexts = {QStringLiteral("Ожидание подключения ..."),
                                              QStringLiteral("Не указаны данные сервера\r\nПроверьте настройки"),
                                              QStringLiteral("Ожидание подключения ...\r\nПроверьте настройки")};
        // A text about the server connection says more than "the list is empty", so it is kept;
        // any other text is replaced.
        if (!linkTexts.contains(status.text())) {
            status.setText(QStringLiteral("Список звонков пуст"));
            program_.state.clockTextCurrent = false;
        }
        status.setTextShown(true);
        return;
    }
    // currentRow is -1 when nothing is selected, and the first scheme is taken then. Rows count
    // from 0 but currentScheme from 1, so row 2 is stored as 3.
    const int selected = std::max(0, list->currentRow());
    program_.state.currentScheme = selected + 1;
    program_.loadScheme(list->item(selected)->text());
    status.setTextShown(true);
    // These are reset before start(), so the clock does not begin with what it had worked out for
    // the scheme before.
    program_.state.schemeJustLoaded = 1;
    program_.state.lastState = 0;
    program_.state.schoolDay.reconsider();
    status.start();
}

// Takes the same path as the "Нет" button, so the loop in askYesNo ends. The test for an empty
// resDial keeps an answer already given from being overwritten.
void SettingsWindow::hideEvent(QHideEvent *event)
{
    // A question nobody can see cannot be answered: hiding the window answers it "Нет".
    if (Rct_soobDlg->isVisible() && resDial.isEmpty())
        ButtonSoob2Click();
    QWidget::hideEvent(event);
}
