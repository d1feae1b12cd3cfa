#include "timetable_ui/web_browser.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Platforms on which a window of another program can be made a child of this one's.
bool platformEmbedsForeignWindows()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform == QLatin1String("windows");
}

constexpr int kQuitGraceMs = 2000;

} // namespace

WebBrowser::WebBrowser(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

WebBrowser::~WebBrowser()
{
    release();
}

void WebBrowser::setHelperProgram(const QString &path)
{
    helper_ = path;
}

QString WebBrowser::helperProgram() const
{
    if (!helper_.isEmpty())
        return helper_;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("urokomer_page"));
}

void WebBrowser::loadHtml(const QString &html)
{
    html_ = html;
    if (!process_)
        start();
    send("load", html.toUtf8());
}

void WebBrowser::requestReport()
{
    if (process_)
        send("report");
}

void WebBrowser::start()
{
    process_ = new QProcess(this);
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader_ = PageChannelReader();
    embedded_ = false;
    QStringList arguments;
    if (platformEmbedsForeignWindows()) {
        if (!host_) {
            host_ = new QWidget(this);
            host_->setAttribute(Qt::WA_NativeWindow);
            layout()->addWidget(host_);
        }
        arguments << QStringLiteral("--parent") << QString::number(quint64(host_->winId()));
    }
    connect(process_, &QProcess::readyReadStandardOutput, this, &WebBrowser::readHelper);
    connect(process_, &QProcess::errorOccurred, this, &WebBrowser::helperFailed);
    connect(process_, &QProcess::finished, this, &WebBrowser::helperFailed);
    process_->start(helperProgram(), arguments);
    sendSize();
}

void WebBrowser::release()
{
    html_.clear(); // a large page's text goes with its view
    if (!process_)
        return;
    QProcess *ending = process_;
    process_ = nullptr;
    embedded_ = false;
    ending->disconnect(this);
    if (ending->state() == QProcess::NotRunning) {
        ending->deleteLater();
        return;
    }
    // The helper quits when told or when its input closes; one that hangs is killed.
    ending->write(pageMessage("quit"));
    ending->closeWriteChannel();
    // Owned by the application from now on: it goes when it has finished, or at the latest
    // with the application, which ends it then.
    ending->setParent(QCoreApplication::instance());
    connect(ending, &QProcess::finished, ending, &QObject::deleteLater);
    QTimer::singleShot(kQuitGraceMs, ending, [ending] {
        ending->kill();
    });
}

void WebBrowser::send(const QByteArray &word, const QByteArray &payload)
{
    if (process_)
        process_->write(pageMessage(word, payload));
}

void WebBrowser::sendSize()
{
    send("size", QByteArray::number(width()) + ' ' + QByteArray::number(height()));
}

void WebBrowser::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    sendSize(); // the host fills this widget

}

void WebBrowser::readHelper()
{
    reader_.append(process_->readAllStandardOutput());
    while (const std::optional<PageMessage> message = reader_.next())
        handle(*message);
    if (reader_.broken())
        helperFailed();
}

void WebBrowser::handle(const PageMessage &message)
{
    if (message.word == "window") {
        embedded_ = true;
        sendSize();
    } else if (message.word == "loaded") {
        emit loadFinished(message.payload == "1");
    } else if (message.word == "report") {
        const QJsonObject answer = QJsonDocument::fromJson(message.payload).object();
        emit reported({answer.value(QStringLiteral("title")).toString(), answer.value(QStringLiteral("text")).toString(),
                       answer.value(QStringLiteral("blocked")).toInt()});
    }
}

void WebBrowser::helperFailed()
{
    // Not started, ended on its own, or talking nonsense: the page is not shown.
    release();
    emit loadFinished(false);
}
