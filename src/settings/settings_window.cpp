#include "settings/settings_window.h"

#include "platform/busy_cursor.h"
#include "platform/error_report.h"
#include "platform/file_listing.h"
#include "shell/clock_widget.h"
#include "shell/program.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QGraphicsDropShadowEffect>
#include <QVBoxLayout>

TForm3::TForm3(Program &program)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint
                           | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    , program_(program)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Урокомер 1.0.6 (60127)"));
    resize(950, 782);
    buildUpperBand();
    buildProchee();
    sGroupBox5 = new QGroupBox(QStringLiteral("Звонки"), this);
    sGroupBox5->setObjectName(QStringLiteral("sGroupBox5"));
    sGroupBox5->setGeometry(10, 330, 930, 440);
    buildOverlay();
    FormCreate();
}

void TForm3::buildUpperBand()
{
    sGroupBox2 = new QGroupBox(QStringLiteral("Настройки"), this);
    sGroupBox2->setObjectName(QStringLiteral("sGroupBox2"));
    sGroupBox2->setGeometry(10, 10, 720, 310);
    GroupBox3 = new QGroupBox(QStringLiteral("Звук"), sGroupBox2);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    GroupBox3->setGeometry(10, 180, 700, 120);
    auto *column = new QVBoxLayout(GroupBox3);
    ComboBox1 = new QComboBox(GroupBox3);
    ComboBox2 = new QComboBox(GroupBox3);
    ComboBox3 = new QComboBox(GroupBox3);
    for (QComboBox *chooser : {ComboBox1, ComboBox2, ComboBox3})
        column->addWidget(chooser);
}

void TForm3::buildProchee()
{
    Rct_prochee = new QGroupBox(QStringLiteral("Прочее"), this);
    Rct_prochee->setObjectName(QStringLiteral("Rct_prochee"));
    Rct_prochee->setGeometry(740, 10, 200, 310);
    auto *column = new QVBoxLayout(Rct_prochee);
    sCheckBox1 = new QCheckBox(QStringLiteral("Отображать боковую панель"), Rct_prochee);
    CheckBox2 = new QCheckBox(QStringLiteral("Информация на панели задач"), Rct_prochee);
    column->addWidget(sCheckBox1);
    column->addWidget(CheckBox2);
    column->addStretch();
}

void TForm3::buildOverlay()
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
    LabelSoob1->setTextFormat(Qt::PlainText);

    ButtonSoob1 = new QPushButton(QStringLiteral("Да"), Rct_soobDlg);
    ButtonSoob1->setGeometry(48, 110, 90, 28);
    ButtonSoob2 = new QPushButton(QStringLiteral("Нет"), Rct_soobDlg);
    ButtonSoob2->setGeometry(159, 110, 90, 28);
    connect(ButtonSoob1, &QPushButton::clicked, this, &TForm3::ButtonSoob1Click);
    connect(ButtonSoob2, &QPushButton::clicked, this, &TForm3::ButtonSoob2Click);
    Rct_soobDlg->hide();
}

void TForm3::FormCreate()
{
    const QString database = program_.path(QStringLiteral("data.bcs"));
    SettingsStore::copyTemplateIfMissing(program_.path(QStringLiteral("data.000")), database);
    store_.setDatabase(database, program_.config.dbPassword);

    // Music during breaks: listed once, at creation.
    Memo1.clear();
    program_.state.mus_pl2_num = -1;
    GetAllFiles(program_.path(QStringLiteral("music")), Memo1);
    program_.state.mus_pl2_kol = int(Memo1.size());
}

QString TForm3::SchitDan(const QString &pole, const QString &tbl, const QString &id)
{
    const BusyCursor busy;
    return store_.read(pole, tbl, id);
}

bool TForm3::ZapisDan(const QString &tbl, const QString &stlb, const QString &dan, const QString &id)
{
    QString error;
    bool stored = false;
    {
        const BusyCursor busy;
        stored = store_.write(tbl, stlb, dan, id, &error);
    }
    if (!stored)
        ErrorReport::show(error);
    return stored;
}

QString TForm3::Dial(const QString &s)
{
    if (program_.isEnding())
        return QStringLiteral("Нет");
    Rct_soobDlg->show();
    Rct_soobDlg->move((width() - Rct_soobDlg->width()) / 2, (height() - Rct_soobDlg->height()) / 2);
    Rct_soobDlg->raise();
    resDial.clear();
    sGroupBox2->setEnabled(false);
    sGroupBox5->setEnabled(false);
    LabelSoob1->setText(s);
    ButtonSoob1->setFocus();

    // Timers and other windows go on while the question waits. The loop also ends when the
    // application is told to exit; an unanswered question then counts as "Нет".
    QEventLoop wait;
    connect(this, &TForm3::dialAnswered, &wait, &QEventLoop::quit);
    if (resDial.isEmpty())
        wait.exec();
    if (resDial.isEmpty())
        resDial = QStringLiteral("Нет");

    Rct_soobDlg->hide();
    sGroupBox2->setEnabled(true);
    sGroupBox5->setEnabled(true);
    return resDial;
}

void TForm3::ButtonSoob1Click()
{
    resDial = QStringLiteral("Да");
    emit dialAnswered();
}

void TForm3::ButtonSoob2Click()
{
    resDial = QStringLiteral("Нет");
    emit dialAnswered();
}

void TForm3::GetAllFiles(const QString &Path, QStringList &mem)
{
    listFilesDepthFirst(Path, mem, [] { QCoreApplication::processEvents(); });
}

void TForm3::LoadSetting()
{
    // Folders the program keeps its schemes and music in; failures are quiet.
    for (const char *folder : {"local", "music", "server"})
        QDir().mkdir(program_.path(QString::fromLatin1(folder)));
    program_.Form1->resize(program_.Form1->width(), 40);
}

void TForm3::closeEvent(QCloseEvent *event)
{
    event->accept();
}

void TForm3::hideEvent(QHideEvent *event)
{
    // A question nobody can see cannot be answered: hiding the window answers it "Нет".
    if (Rct_soobDlg->isVisible() && resDial.isEmpty())
        ButtonSoob2Click();
    QWidget::hideEvent(event);
}
