#include "settings_ui/settings_window.h"

#include "editor_ui/bell_editor.h"
#include "files/file_listing.h"
#include "log/event_log.h"
#include "model/program_context.h"
#include "server_ui/server_connection.h"
#include "widgets_ui/enter_clicks.h"
#include "widgets_ui/error_report.h"
#include "widgets_ui/picture_button.h"
#include "widgets_ui/window_fit.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The window's font against the system's: the design's 8 pt beside the usual 9 pt.
constexpr double kDesignFontPoints = 8;
constexpr double kCompactFontShare = kDesignFontPoints / 9.0;
// The window's sizes in its design, at its design font: the full form and the bell schedules.
constexpr QSize kFullFormSize(950, 782);
constexpr QSize kBellsFormSize(650, 490);

// `widget` with the object name by which it is found.
template <class Widget>
Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QGroupBox *group(const QString &caption, const char *name, QWidget *parent)
{
    auto *box = new QGroupBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// A row of `widgets` that share the row's width in proportion to their shares (their widths
// in the window's design at the default font), none below what it needs.
QHBoxLayout *rowOf(std::initializer_list<std::pair<QWidget *, int>> widgets, int spacing)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(spacing);
    for (const auto &[widget, share] : widgets)
        row->addWidget(widget, share);
    return row;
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
    // A compact font, a little smaller than the system's, as the window's design has it; it
    // grows with a larger system font.
    QFont compact = font();
    if (compact.pointSizeF() > 0) // not for a font given in pixels
        compact.setPointSizeF(compact.pointSizeF() * kCompactFontShare);
    setFont(compact);
    buildFrame();
    buildUpperBand();
    buildOtherColumn();
    buildCalendarAndWarning();
    buildEditor();
    buildOverlay();
    serverConnection_->showSchemesIn(*editor_);
    connect(serverConnection_, &ServerConnection::sourceEntered, this, &SettingsWindow::bellSourceEntered);
    previewPlayer_ = program_.makeMediaPlayer(this);
    connectHandlers();
    openSettingsDatabase();
    listMusic();
}

// The groups stand in a scrolled area, so that on a small screen or with a large font every
// control stays reachable; the question overlay stands over it, in the window's middle.
void SettingsWindow::buildFrame()
{
    auto *frame = new QGridLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    auto *scroll = named(new QScrollArea(this), "settingsScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    content_ = named(new QWidget(scroll), "settingsContent");
    scroll->setWidget(content_);
    frame->addWidget(scroll, 0, 0);
    contentGrid_ = new QGridLayout(content_);
    contentGrid_->setContentsMargins(10, 10, 8, 10);
    contentGrid_->setHorizontalSpacing(3);
    contentGrid_->setVerticalSpacing(10);
    contentGrid_->setColumnStretch(0, 1);
    // What is left below the groups stays empty.
    contentGrid_->setRowStretch(2, 1);
}

void SettingsWindow::buildUpperBand()
{
    settingsGroup_ = group(QStringLiteral("Настройки"), "settingsGroup", content_);
    contentGrid_->addWidget(settingsGroup_, 0, 0);

    auto *server = group(QStringLiteral("Сервер"), "serverGroup", settingsGroup_);
    auto *serverForm = new QGridLayout(server);
    serverAddressEdit_ = named(new QLineEdit(server), "serverAddressEdit");
    serverPortEdit_ = named(new QLineEdit(server), "serverPortEdit");
    serverForm->addWidget(new QLabel(QStringLiteral("Адрес (IP)"), server), 0, 0);
    serverForm->addWidget(serverAddressEdit_, 0, 1);
    serverForm->addWidget(new QLabel(QStringLiteral("Порт"), server), 1, 0);
    serverForm->addWidget(serverPortEdit_, 1, 1);
    // Wide enough to read what is typed, on a small screen too, where the band scrolls.
    serverAddressEdit_->setMinimumWidth(serverAddressEdit_->fontMetrics().averageCharWidth() * 12);
    serverPortEdit_->setMinimumWidth(serverPortEdit_->fontMetrics().averageCharWidth() * 6);

    announcementKind_ = group(QString(), "announcementKind", settingsGroup_);
    auto *kind = new QVBoxLayout(announcementKind_);
    voiceButton_ = named(new QRadioButton(QStringLiteral("Голос"), announcementKind_), "voiceButton");
    bellButton_ = named(new QRadioButton(QStringLiteral("Звонок"), announcementKind_), "bellButton");
    voiceButton_->setChecked(true);
    kind->addWidget(voiceButton_);
    kind->addWidget(bellButton_);

    auto *colour = group(QStringLiteral("Цвет текста на панели задач"), "textColourGroup", settingsGroup_);
    auto *colours = new QVBoxLayout(colour);
    whiteTextButton_ = named(new QRadioButton(QStringLiteral("Белый"), colour), "whiteTextButton");
    blackTextButton_ = named(new QRadioButton(QStringLiteral("Черный"), colour), "blackTextButton");
    colours->addWidget(whiteTextButton_);
    colours->addWidget(blackTextButton_);

    sourceGroup_ = group(QStringLiteral("Загружать расписание"), "sourceGroup", settingsGroup_);
    serverConnection_ = new ServerConnection(program_, sourceGroup_);

    auto *volume = group(QStringLiteral("Громкость"), "volumeGroup", settingsGroup_);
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

    auto *width = group(QStringLiteral("Ширина колонок в расписании"), "columnWidthGroup", settingsGroup_);
    columnWidth_ = trackBar(55, 100, 5, "columnWidth", width);
    (new QVBoxLayout(width))->addWidget(columnWidth_);

    soundGroup_ = group(QStringLiteral("Звук"), "soundGroup", settingsGroup_);
    buildSoundBoxes(soundGroup_);

    // Three bands: the server and the kinds of things shown, the volumes and widths, the sounds.
    auto *band = new QVBoxLayout(settingsGroup_);
    band->setContentsMargins(10, 6, 5, 6);
    band->setSpacing(5);
    band->addLayout(rowOf({{server, 180}, {announcementKind_, 95}, {colour, 180}, {sourceGroup_, 185}}, 10));
    auto *middle = new QHBoxLayout;
    middle->setSpacing(0);
    middle->addWidget(volume, 290);
    middle->addSpacing(12);
    middle->addWidget(announcementsBox_, 125);
    middle->addSpacing(3);
    middle->addWidget(width, 240);
    band->addLayout(middle);
    band->addWidget(soundGroup_);
    // Without announcements the sounds' room stays empty, as the bands above keep their height.
    band->addStretch(1);
}

void SettingsWindow::buildSoundBoxes(QWidget *parent)
{
    // Close margins: the three boxes share the band's width with their captions whole.
    auto *row = new QHBoxLayout(parent);
    row->setContentsMargins(2, 4, 2, 6);
    row->setSpacing(3);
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
        (*b.chooser)->setAccessibleName(QString::fromUtf8(b.caption) + QStringLiteral(": выбранный звук"));
        grid->setContentsMargins(2, 4, 2, 4);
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
    otherGroup_ = group(QStringLiteral("Прочее"), "otherGroup", content_);
    contentGrid_->addWidget(otherGroup_, 0, 1);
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
    // The sound's outputs beside the log, in the room the column has below its boxes.
    soundOutputButton_ = named(new QPushButton(QStringLiteral("Вывод звука"), otherGroup_), "soundOutputButton");
    soundOutputButton_->setToolTip(QStringLiteral("Устройства вывода звука"));
    logButton_ = named(new QPushButton(QStringLiteral("Журнал работы"), otherGroup_), "logButton");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(soundOutputButton_);
    buttons->addWidget(logButton_);
    column->addLayout(buttons);
}

void SettingsWindow::buildEditor()
{
    bellsGroup_ = group(QStringLiteral("Звонки"), "bellsGroup", content_);
    contentGrid_->addWidget(bellsGroup_, 1, 0, 1, 2, Qt::AlignLeft | Qt::AlignTop);
    editor_ = new BellEditor(program_, bellsGroup_, [this](const QString &question, const Answered &answered) {
        askYesNo(question, answered);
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
    // It stands over the groups while a question waits, which is no overlap of layout.
    questionOverlay_->setProperty("layoutOverlay", true);
    questionOverlay_->setStyleSheet(QStringLiteral(
        "#questionOverlay { background: white; border: 1px solid #717171; }"));
    auto *shadow = new QGraphicsDropShadowEffect(questionOverlay_);
    shadow->setBlurRadius(12);
    shadow->setOffset(2, 2);
    questionOverlay_->setGraphicsEffect(shadow);

    questionTitle_ = named(new QLabel(QStringLiteral("Внимание!"), questionOverlay_), "questionTitle");
    questionTitle_->setAlignment(Qt::AlignCenter);
    questionTitle_->setStyleSheet(QStringLiteral("color: #2D2D2D; font-weight: bold;"));

    questionText_ = named(new QLabel(questionOverlay_), "questionText");
    questionText_->setAlignment(Qt::AlignCenter);
    questionText_->setWordWrap(true);
    questionText_->setTextFormat(Qt::PlainText);
    // As wide as the overlay of the design, less its margins; it wraps within that.
    questionText_->setMinimumWidth(questionText_->fontMetrics().averageCharWidth() * 46);

    yesButton_ = named(new QPushButton(QStringLiteral("Да"), questionOverlay_), "yesButton");
    noButton_ = named(new QPushButton(QStringLiteral("Нет"), questionOverlay_), "noButton");
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(21);
    buttons->addStretch();
    for (QPushButton *button : {yesButton_, noButton_}) {
        button->setMinimumWidth(button->fontMetrics().averageCharWidth() * 15);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto *column = new QVBoxLayout(questionOverlay_);
    column->setContentsMargins(10, 4, 10, 10);
    column->setSpacing(6);
    column->addWidget(questionTitle_);
    column->addWidget(questionText_, 1);
    column->addLayout(buttons);

    // In the window's middle, over the scrolled groups.
    qobject_cast<QGridLayout *>(layout())->addWidget(questionOverlay_, 0, 0, Qt::AlignCenter);
    connect(yesButton_, &QPushButton::clicked, this, &SettingsWindow::answerYes);
    connect(noButton_, &QPushButton::clicked, this, &SettingsWindow::answerNo);
    clickOnEnter(yesButton_);
    clickOnEnter(noButton_);
    // A program that ends while the question waits answers it "Нет".
    connect(qApp, &QCoreApplication::aboutToQuit, this, &SettingsWindow::answerNo);
    questionOverlay_->hide();
}

void SettingsWindow::listMusic()
{
    QStringList files;
    listFilesDepthFirst(program_.path(QStringLiteral("music")), files);
    program_.bellClock->setMusicFiles(files);
}

void SettingsWindow::askYesNo(const QString &question, const Answered &answered)
{
    // One question at a time: while one waits the groups are disabled, and a question asked
    // meanwhile by a timer or another window is answered "Нет" at once, unseen. So is one
    // asked by a program that is ending.
    if (program_.isEnding() || waitingAnswer_) {
        answered(false);
        return;
    }
    waitingAnswer_ = answered;
    questionText_->setText(question);
    for (QGroupBox *box : {settingsGroup_, otherGroup_, bellsGroup_})
        box->setEnabled(false);
    questionOverlay_->show();
    questionOverlay_->raise();
    yesButton_->setFocus();
}

bool SettingsWindow::isQuestionWaiting() const
{
    return bool(waitingAnswer_);
}

void SettingsWindow::answer(bool yes)
{
    if (!waitingAnswer_)
        return;
    // Taken first: the answer's handler may ask the next question.
    const Answered answered = std::exchange(waitingAnswer_, Answered());
    questionOverlay_->hide();
    for (QGroupBox *box : {settingsGroup_, otherGroup_, bellsGroup_})
        box->setEnabled(true);
    answered(yes);
}

void SettingsWindow::answerYes()
{
    answer(true);
}

void SettingsWindow::answerNo()
{
    answer(false);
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
    // Opened again while a question waits, the window comes to the front as it is: the
    // question is about what it shows.
    if (waitingAnswer_)
        return;
    for (QWidget *part : {static_cast<QWidget *>(inTurnBox_), static_cast<QWidget *>(settingsGroup_),
                          static_cast<QWidget *>(otherGroup_)})
        part->setVisible(full);
    editor_->showView(full, today);
    // The design's size, grown with the font and to what the groups need, within the screen:
    // in the middle of it the first time, where the user left it afterwards.
    const double fontGrowth = std::max(1.0, font().pointSizeF() / kDesignFontPoints);
    const QSize design = (full ? kFullFormSize : kBellsFormSize) * fontGrowth;
    settleLayouts(*content_);
    resizeWithinScreen(*this, design.expandedTo(content_->minimumSizeHint()));
    placeWithinScreen(*this, !placedOnScreen_);
    placedOnScreen_ = true;
}

void SettingsWindow::showSourceOnSwitch() { serverConnection_->showSourceOnSwitch(); }
void SettingsWindow::storeAndApplyBellSource() { serverConnection_->storeAndApplyBellSource(); }
void SettingsWindow::applyBellSource() { serverConnection_->applyBellSource(); }
void SettingsWindow::renumberLessons() { editor_->renumberLessons(); }

// The window closes once the editor's edits are saved or dropped, which may take the answer to
// a question. While a question waits it stays open: the question is answered first.
void SettingsWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
    if (waitingAnswer_)
        return;
    editor_->offerToSaveEdits([this] {
        hide();
        applyOnClose();
    });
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
    answerNo();
    QWidget::hideEvent(event);
}
