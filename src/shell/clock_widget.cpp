#include "shell/clock_widget.h"

#include "platform/autostart_folder.h"
#include "shell/program.h"

#include <QCloseEvent>
#include <QHBoxLayout>

TForm1::TForm1(Program &program)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
    , program_(program)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Время"));
    setAttribute(Qt::WA_TranslucentBackground);
    resize(designWidth, designHeight);

    Label1 = new QLabel(QStringLiteral("Перейдите в настройки"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setTextFormat(Qt::PlainText);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setStyleSheet(QStringLiteral("color: #FFFFFF;"));

    Image1 = makeArrow(QStringLiteral(":/images/arrow_left_white.png"));
    Image2 = makeArrow(QStringLiteral(":/images/arrow_right_white.png"));
    Image3 = makeArrow(QStringLiteral(":/images/arrow_left_black.png"));
    Image4 = makeArrow(QStringLiteral(":/images/arrow_right_black.png"));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(Image1);
    row->addWidget(Image3);
    row->addWidget(Label1, 1);
    row->addWidget(Image2);
    row->addWidget(Image4);

    Timer2 = new QTimer(this);
    Timer2->setInterval(1000);
    Timer1 = new QTimer(this);
    Timer1->setInterval(7000);

    FormCreate();
}

QLabel *TForm1::makeArrow(const QString &picture)
{
    auto *arrow = new QLabel(this);
    arrow->setFixedSize(15, 36);
    arrow->setPixmap(QPixmap(picture));
    arrow->setCursor(Qt::PointingHandCursor);
    arrow->hide();
    return arrow;
}

void TForm1::FormCreate()
{
    AppState &s = program_.state;
    s.avtozagr = autostartFolder();
    // Off screen until the placement timer brings the widget to the bottom centre.
    move(-width(), -height());
    s.stop_obnov_spis = 0;
    s.start_prog = 1;
    s.star_status = 0;
}

void TForm1::closeEvent(QCloseEvent *event)
{
    event->accept();
    program_.endProgram();
}
