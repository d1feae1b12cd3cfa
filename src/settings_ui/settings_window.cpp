#include "settings_ui/settings_window.h"

#include "editor_ui/bell_editor.h"
#include "files/file_listing.h"
#include "log/event_log.h"
#include "model/program_context.h"
#include "server_ui/server_connection.h"
#include "widgets_ui/enter_clicks.h"
#include "widgets_ui/error_report.h"
#include "widgets_ui/picture_button.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace {

// `widget` with the object name by which it is found.
template <class Widget>
Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QGroupBox *group(const QString &caption, const char *name, QWidget *parent, const QRect &geometry)
{
    auto *box = new QGroupBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(geometry);
    return box;
}

QSlider *trackBar(int from, int to, int step, const char *name, QWidget *parent)
{
    auto *bar = named(new QSlider(Qt::Horizontal, parent), name);
    bar->setRange(from, to);
    bar->setSingleStep(step);
    bar->setPageStep(step);
    bar->setTickInterval(step);
    bar->setValue(from);
    // A drag lands on the step as the keys and the page clicks do.
    if (step > 1) {
        QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [bar, from, step](int action) {
            if (action != QAbstractSlider::SliderMove)
                return;
            const int onStep = from + int(std::lround(double(bar->sliderPosition() - from) / step)) * step;
            if (onStep != bar->sliderPosition())
                bar->setSliderPosition(onStep);
        });
    }
    return bar;
}

} // namespace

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
    buildOtherColumn();
    buildCalendarAndWarning();
    buildEditor();
    buildOverlay();
    serverConnection_->showSchemesIn(*editor_);
    connect(serverConnection_, &ServerConnection::sourceEntered, this, &SettingsWindow::bellSourceEntered);
    previewPlayer_ = program_.makeMediaPlayer(this);
    connectHandlers();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    openSettingsDatabase();
    listMusic();
}

void SettingsWindow::buildUpperBand()
{
    settingsGroup_ = group(QStringLiteral("Настройки"), "settingsGroup", this, {10, 10, 685, 320});

    auto *server = group(QStringLiteral("Сервер"), "serverGroup", settingsGroup_, {10, 25, 180, 85});
    auto *serverForm = new QGridLayout(server);
    serverAddressEdit_ = named(new QLineEdit(server), "serverAddressEdit");
    serverPortEdit_ = named(new QLineEdit(server), "serverPortEdit");
    serverForm->addWidget(new QLabel(QStringLiteral("Адрес (IP)"), server), 0, 0);
    serverForm->addWidget(serverAddressEdit_, 0, 1);
    serverForm->addWidget(new QLabel(QStringLiteral("Порт"), server), 1, 0);
    serverForm->addWidget(serverPortEdit_, 1, 1);

    announcementKind_ = group(QString(), "announcementKind", settingsGroup_, {200, 25, 95, 85});
    auto *kind = new QVBoxLayout(announcementKind_);
    voiceButton_ = named(new QRadioButton(QStringLiteral("Голос"), announcementKind_), "voiceButton");
    bellButton_ = named(new QRadioButton(QStringLiteral("Звонок"), announcementKind_), "bellButton");
    voiceButton_->setChecked(true);
    kind->addWidget(voiceButton_);
    kind->addWidget(bellButton_);

    auto *colour = group(QStringLiteral("Цвет текста на панели задач"), "textColourGroup", settingsGroup_,
                         {305, 25, 180, 85});
    auto *colours = new QVBoxLayout(colour);
    whiteTextButton_ = named(new QRadioButton(QStringLiteral("Белый"), colour), "whiteTextButton");
    blackTextButton_ = named(new QRadioButton(QStringLiteral("Черный"), colour), "blackTextButton");
    colours->addWidget(whiteTextButton_);
    colours->addWidget(blackTextButton_);

    sourceGroup_ = group(QStringLiteral("Загружать расписание"), "sourceGroup", settingsGroup_, {495, 25, 185, 85});
    serverConnection_ = new ServerConnection(program_, sourceGroup_);

    auto *volume = group(QStringLiteral("Громкость"), "volumeGroup", settingsGroup_, {10, 115, 290, 85});
    auto *volumes = new QGridLayout(volume);
    announcementVolume_ = trackBar(0, 100, 1, "announcementVolume", volume);
    musicVolume_ = trackBar(0, 100, 1, "musicVolume", volume);
    announcementVolumeLabel_ = named(new QLabel(QStringLiteral("Оповещение - 0"), volume), "announcementVolumeLabel");
    musicVolumeLabel_ = named(new QLabel(QStringLiteral("Музыка - 0"), volume), "musicVolumeLabel");
    volumes->addWidget(announcementVolumeLabel_, 0, 0);
    volumes->addWidget(announcementVolume_, 0, 1);
    volumes->addWidget(musicVolumeLabel_, 1, 0);
    volumes->addWidget(musicVolume_, 1, 1);

    announcementsBox_ = named(new QCheckBox(QStringLiteral("Оповещение"), settingsGroup_), "announcementsBox");
    announcementsBox_->setGeometry(312, 140, 125, 22);

    auto *width = group(QStringLiteral("Ширина колонок в расписании"), "columnWidthGroup", settingsGroup_,
                        {440, 115, 240, 85});
    columnWidth_ = trackBar(55, 100, 5, "columnWidth", width);
    (new QVBoxLayout(width))->addWidget(columnWidth_);

    soundGroup_ = group(QStringLiteral("Звук"), "soundGroup", settingsGroup_, {10, 205, 670, 110});
    buildSoundBoxes(soundGroup_);
}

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
        const char *chosenName, *randomName, *chooserName, *previewName;
        bool randomChecked;
    } boxes[] = {
        {"Начало урока", &beginChosenButton_, &beginRandomButton_, &beginSoundChooser_, &beginSoundPreview_,
         "beginChosenButton", "beginRandomButton", "beginSoundChooser", "beginSoundPreview", false},
        {"Перемена", &breakChosenButton_, &breakRandomButton_, &breakSoundChooser_, &breakSoundPreview_,
         "breakChosenButton", "breakRandomButton", "breakSoundChooser", "breakSoundPreview", true},
        {"Окончание уроков", &endChosenButton_, &endRandomButton_, &endSoundChooser_, &endSoundPreview_,
         "endChosenButton", "endRandomButton", "endSoundChooser", "endSoundPreview", true},
    };
    for (const auto &b : boxes) {
        auto *box = new QGroupBox(QString::fromUtf8(b.caption), parent);
        auto *grid = new QGridLayout(box);
        *b.random = named(new QRadioButton(QStringLiteral("Случайное"), box), b.randomName);
        *b.chosen = named(new QRadioButton(QStringLiteral("Выбранное"), box), b.chosenName);
        (b.randomChecked ? *b.random : *b.chosen)->setChecked(true);
        *b.chooser = named(new QComboBox(box), b.chooserName);
        (*b.chooser)->setMinimumWidth(140);
        (*b.chooser)->setAccessibleName(QString::fromUtf8(b.caption) + QStringLiteral(": выбранный звук"));
        grid->setContentsMargins(4, 4, 4, 4);
        *b.preview = named(new PictureButton(box), b.previewName);
        (*b.preview)->setPixmap(style()->standardIcon(QStyle::SP_MediaPlay).pixmap(20, 20));
        (*b.preview)->setToolTip(QStringLiteral("Прослушать"));
        (*b.preview)->setAccessibleName(QStringLiteral("Прослушать: ") + QString::fromUtf8(b.caption));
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
        row->addWidget(box, 1);
    }
}

void SettingsWindow::buildOtherColumn()
{
    // As wide as its longest caption, "Перемена вместо окончания уроков", needs.
    otherGroup_ = group(QStringLiteral("Прочее"), "otherGroup", this, {698, 10, 247, 320});
    auto *column = new QVBoxLayout(otherGroup_);
    column->setContentsMargins(4, 9, 4, 9);
    sidePanelBox_ = named(new QCheckBox(QStringLiteral("Отображать боковую панель"), otherGroup_), "sidePanelBox");
    clockShownBox_ = named(new QCheckBox(QStringLiteral("Информация на панели задач"), otherGroup_), "clockShownBox");
    musicBox_ = named(new QCheckBox(QStringLiteral("Музыка во время перемены"), otherGroup_), "musicBox");
    lessonZeroBox_ = named(new QCheckBox(QStringLiteral("Есть нулевой урок"), otherGroup_), "lessonZeroBox");
    endAsBreakBox_ = named(new QCheckBox(QStringLiteral("Перемена вместо окончания уроков"), otherGroup_),
                           "endAsBreakBox");
    autostartBox_ = named(new QCheckBox(QStringLiteral("Автозапуск"), otherGroup_), "autostartBox");
    for (QCheckBox *box : {sidePanelBox_, clockShownBox_, musicBox_, lessonZeroBox_, endAsBreakBox_, autostartBox_}) {
        box->setStyleSheet(QStringLiteral("QCheckBox { padding: 2px 0px; spacing: 4px; }"));
        column->addWidget(box);
    }
    column->addStretch();
    logButton_ = named(new QPushButton(QStringLiteral("Журнал работы"), otherGroup_), "logButton");
    column->addWidget(logButton_);
}

void SettingsWindow::buildEditor()
{
    bellsGroup_ = group(QStringLiteral("Звонки"), "bellsGroup", this, {10, 340, 930, 432});
    editor_ = new BellEditor(program_, bellsGroup_, [this](const QString &question) {
        return askYesNo(question) == QStringLiteral("Да");
    });
    connect(editor_, &BellEditor::localListLoading, serverConnection_, &ServerConnection::stopRetry);
    // The editor follows the source: it edits local schemes only.
    connect(serverConnection_, &ServerConnection::sourceEntered, editor_, &BellEditor::setEditingAllowed);
    connect(serverConnection_, &ServerConnection::sourceApplied, editor_, &BellEditor::enableEditableBoxes);
    connect(serverConnection_, &ServerConnection::sourceSwitched, editor_, &BellEditor::renumberLessons);
    inTurnBox_ = named(new QCheckBox(QStringLiteral("Проигрывать схемы по порядку"), bellsGroup_), "inTurnBox");
    editor_->placeUnderList(inTurnBox_);
}

void SettingsWindow::buildOverlay()
{
    questionOverlay_ = named(new QFrame(this), "questionOverlay");
    questionOverlay_->setFixedSize(297, 148);
    questionOverlay_->setStyleSheet(QStringLiteral(
        "#questionOverlay { background: white; border: 1px solid #717171; }"));
    auto *shadow = new QGraphicsDropShadowEffect(questionOverlay_);
    shadow->setBlurRadius(12);
    shadow->setOffset(2, 2);
    questionOverlay_->setGraphicsEffect(shadow);

    questionTitle_ = named(new QLabel(QStringLiteral("Внимание!"), questionOverlay_), "questionTitle");
    questionTitle_->setGeometry(0, 0, 297, 25);
    questionTitle_->setAlignment(Qt::AlignCenter);
    questionTitle_->setStyleSheet(QStringLiteral("color: #2D2D2D; font-weight: bold;"));

    questionText_ = named(new QLabel(questionOverlay_), "questionText");
    questionText_->setGeometry(10, 25, 277, 77);
    questionText_->setAlignment(Qt::AlignCenter);
    questionText_->setWordWrap(true);
    questionText_->setTextFormat(Qt::PlainText);

    yesButton_ = named(new QPushButton(QStringLiteral("Да"), questionOverlay_), "yesButton");
    yesButton_->setGeometry(48, 110, 90, 28);
    noButton_ = named(new QPushButton(QStringLiteral("Нет"), questionOverlay_), "noButton");
    noButton_->setGeometry(159, 110, 90, 28);
    connect(yesButton_, &QPushButton::clicked, this, &SettingsWindow::answerYes);
    connect(noButton_, &QPushButton::clicked, this, &SettingsWindow::answerNo);
    clickOnEnter(yesButton_);
    clickOnEnter(noButton_);
    questionOverlay_->hide();
}

void SettingsWindow::listMusic()
{
    QStringList files;
    listFilesDepthFirst(program_.path(QStringLiteral("music")), files);
    program_.bellClock->setMusicFiles(files);
}

QString SettingsWindow::askYesNo(const QString &question)
{
    if (program_.isEnding())
        return QStringLiteral("Нет");
    questionOverlay_->show();
    questionOverlay_->move((width() - questionOverlay_->width()) / 2, (height() - questionOverlay_->height()) / 2);
    questionOverlay_->raise();
    answer_.clear();
    settingsGroup_->setEnabled(false);
    bellsGroup_->setEnabled(false);
    questionText_->setText(question);
    yesButton_->setFocus();

    // Timers and other windows go on while the question waits. The loop also ends when the
    // application is told to exit; an unanswered question then counts as "Нет".
    QEventLoop wait;
    connect(this, &SettingsWindow::questionAnswered, &wait, &QEventLoop::quit);
    if (answer_.isEmpty())
        wait.exec();
    if (answer_.isEmpty())
        answer_ = QStringLiteral("Нет");

    questionOverlay_->hide();
    settingsGroup_->setEnabled(true);
    bellsGroup_->setEnabled(true);
    return answer_;
}

void SettingsWindow::answerYes()
{
    answer_ = QStringLiteral("Да");
    emit questionAnswered(QPrivateSignal());
}

void SettingsWindow::answerNo()
{
    answer_ = QStringLiteral("Нет");
    emit questionAnswered(QPrivateSignal());
}

void SettingsWindow::fillSoundChoosers()
{
    for (int which = 1; which <= 3; ++which) {
        const SoundBox box = soundBox(which);
        QStringList sounds;
        listFilesDepthFirst(program_.path(voiceFolder(box.event)), sounds);
        program_.bellClock->setVoiceFiles(box.event, sounds);
        // The first file becomes the selected one: that is the program's change, not a choice
        // to store.
        const QSignalBlocker quiet(box.chooser);
        box.chooser->clear();
        for (const QString &file : std::as_const(sounds))
            box.chooser->addItem(QFileInfo(file).fileName());
        box.chooser->setCurrentIndex(box.chooser->count() > 0 ? 0 : -1);
    }
}

void SettingsWindow::showForm(bool full, const QDate &today)
{
    if (full)
        setFixedSize(950, 782);
    else
        setFixedSize(650, 490);
    for (QWidget *part : {static_cast<QWidget *>(inTurnBox_), static_cast<QWidget *>(settingsGroup_),
                          static_cast<QWidget *>(otherGroup_)})
        part->setVisible(full);
    bellsGroup_->setGeometry(full ? QRect(10, 340, 930, 432) : QRect(10, 10, 630, 470));
    editor_->showView(full, today);
}

void SettingsWindow::showSourceOnSwitch() { serverConnection_->showSourceOnSwitch(); }
void SettingsWindow::storeAndApplyBellSource() { serverConnection_->storeAndApplyBellSource(); }
void SettingsWindow::applyBellSource() { serverConnection_->applyBellSource(); }
void SettingsWindow::renumberLessons() { editor_->renumberLessons(); }

void SettingsWindow::closeEvent(QCloseEvent *event)
{
    editor_->offerToSaveEdits();
    event->accept();
    applyOnClose();
}

void SettingsWindow::applyOnClose()
{
    // Opened for the bell schedules only: nothing to store, the clock stays as it is.
    if (settingsGroup_->isHidden())
        return;
    storeServerAddressIfChanged();
    program_.clockStatus.stop();
    serverConnection_->stopRetry();
    restartClockOnItsScheme();
    applyBellSource();
    renumberLessons();
}

void SettingsWindow::storeServerAddressIfChanged()
{
    const BellSource &source = program_.source;
    if (serverAddressEdit_->text() == source.serverAddress() && serverPortEdit_->text() == source.serverPort())
        return;
    // Both are stored when either changed, as typed.
    program_.settings.setText(Setting::serverAddress, serverAddressEdit_->text());
    program_.settings.setText(Setting::serverPort, serverPortEdit_->text());
    program_.source.setServer(serverAddressEdit_->text(), serverPortEdit_->text());
}

void SettingsWindow::restartClockOnItsScheme()
{
    ClockStatus &status = program_.clockStatus;
    const SchemeListModel &schemes = program_.schemes;
    if (schemes.count() == 0) {
        status.setArrowsShown(false);
        static const QStringList linkTexts = {QStringLiteral("Ожидание подключения ..."),
                                              QStringLiteral("Не указаны данные сервера\r\nПроверьте настройки"),
                                              QStringLiteral("Ожидание подключения ...\r\nПроверьте настройки")};
        if (!linkTexts.contains(status.text())) {
            status.setText(QStringLiteral("Список звонков пуст"));
        }
        status.setTextShown(true);
        return;
    }
    // The clock's own scheme, not the one the list has selected for editing: looking at or
    // editing another scheme does not change what rings today.
    BellClock &clock = *program_.bellClock;
    if (clock.currentScheme() < 1 || clock.currentScheme() > schemes.count())
        clock.setCurrentScheme(1);
    status.setTextShown(true);
    clock.restartOn(schemes.nameAt(clock.currentScheme()));
}

void SettingsWindow::hideEvent(QHideEvent *event)
{
    // A question nobody can see cannot be answered: hiding the window answers it "Нет".
    if (questionOverlay_->isVisible() && answer_.isEmpty())
        answerNo();
    QWidget::hideEvent(event);
}
