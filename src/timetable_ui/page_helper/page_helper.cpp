// urokomer_page: shows one menu page at a time for the program, in a process of its own, so
// that the browser engine's memory and threads are only there while a page is shown. The
// program starts it when a page is to be shown and ends it when its window hides; it talks
// to it over standard input and output (timetable/page_channel.h).
//
//   urokomer_page [--parent WINDOW-ID]
//
// With --parent, the page's window becomes a child of the program's window with that id, so
// the page shows inside the timetable window; without it, the page has a window of its own.
//
// The document is served under an address of this program's own ("urokomer-page:"), so that
// a page of any size shows; no script runs, and every other request (pictures, style sheets,
// links, frames) is refused, so the page tells no server that it was opened.

#include "platform/helper_input.h"
#include "timetable/page_channel.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <QWindow>

#include <atomic>

#include <unistd.h>

namespace {

// The document of the current load, by its address.
class DocumentServer final : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    // Makes `document` the one served; returns its address.
    QUrl serve(const QByteArray &document)
    {
        // A byte order mark comes before any charset a page names for itself: the bytes are
        // UTF-8, whatever the page's <meta> says.
        document_ = QByteArrayLiteral("\xEF\xBB\xBF") + document;
        return pageDocumentUrl(++serial_);
    }
    int serial() const { return serial_; }

    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        if (job->requestUrl() != pageDocumentUrl(serial_)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto *body = new QBuffer(job);
        body->setData(document_);
        body->open(QIODevice::ReadOnly);
        job->reply(QByteArrayLiteral("text/html;charset=utf-8"), body);
    }

private:
    QByteArray document_;
    std::atomic<int> serial_{0};
};

// Lets through the document itself only.
class RequestBlocker final : public QWebEngineUrlRequestInterceptor {
public:
    explicit RequestBlocker(const DocumentServer &server) : server_(server) {}

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame
            && info.requestUrl() == pageDocumentUrl(server_.serial()))
            return;
        info.block(true);
        ++blocked_; // called on the engine's own thread
    }
    int blocked() const { return blocked_; }

private:
    const DocumentServer &server_;
    std::atomic<int> blocked_{0};
};

class PageHelper final : public QObject {
public:
    explicit PageHelper(WId parent)
        : server_(new DocumentServer(this))
        , blocker_(*server_)
        , profile_(new QWebEngineProfile(this)) // no storage name: nothing is kept on disk
    {
        profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        profile_->setUrlRequestInterceptor(&blocker_);
        profile_->installUrlSchemeHandler(pageScheme(), server_);
        QWebEngineSettings *settings = profile_->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
        settings->setAttribute(QWebEngineSettings::WebGLEnabled, false);
        settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
        settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);

        view_.setPage(new QWebEnginePage(profile_, &view_));
        view_.setContextMenuPolicy(Qt::NoContextMenu);
        view_.setWindowFlag(Qt::FramelessWindowHint);
        QObject::connect(view_.page(), &QWebEnginePage::loadingChanged, this, &PageHelper::reportLoaded);
        embedIn(parent);

        // By its descriptor: each message goes out at once, not when a C buffer fills.
        out_.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered);
        input_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        QObject::connect(input_, &QSocketNotifier::activated, this, &PageHelper::readInput);
    }

    ~PageHelper() override
    {
        // The page goes before its profile.
        delete view_.page();
    }

private:
    void embedIn(WId parent)
    {
        if (parent == 0)
            return;
        host_ = QWindow::fromWinId(parent);
    }

    void readInput()
    {
        const std::optional<QByteArray> input = readStandardInput();
        if (!input) {
            QCoreApplication::quit(); // the program has gone
            return;
        }
        reader_.append(*input);
        while (const std::optional<PageMessage> message = reader_.next())
            handle(*message);
        if (reader_.broken())
            QCoreApplication::quit();
    }

    void handle(const PageMessage &message)
    {
        if (message.word == "load") {
            view_.load(server_->serve(message.payload));
            if (!view_.isVisible())
                show();
        } else if (message.word == "size") {
            const QList<QByteArray> size = message.payload.split(' ');
            if (size.size() == 2)
                view_.resize(size[0].toInt(), size[1].toInt());
        } else if (message.word == "report") {
            report();
        } else if (message.word == "quit") {
            QCoreApplication::quit();
        }
    }

    void show()
    {
        view_.show();
        if (!host_)
            return;
        // Shown first, then made a child of the program's window, at its top-left corner.
        view_.windowHandle()->setParent(host_);
        view_.windowHandle()->setPosition(0, 0);
        send("window", QByteArray::number(quint64(view_.winId())));
    }

    // How the load of the current document ended. A load that a newer document cut short
    // is not reported: the newer one's end is.
    void reportLoaded(const QWebEngineLoadingInfo &info)
    {
        if (info.url() != pageDocumentUrl(server_->serial()))
            return;
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
            send("loaded", "1");
        else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
            send("loaded", "0");
    }

    void report()
    {
        view_.page()->toPlainText([this](const QString &text) {
            QJsonObject answer{{QStringLiteral("title"), view_.title()},
                               {QStringLiteral("text"), text},
                               {QStringLiteral("blocked"), blocker_.blocked()}};
            send("report", QJsonDocument(answer).toJson(QJsonDocument::Compact));
        });
    }

    void send(const QByteArray &word, const QByteArray &payload)
    {
        out_.write(pageMessage(word, payload));
    }

    DocumentServer *server_;
    RequestBlocker blocker_;
    QWebEngineProfile *profile_;
    QWebEngineView view_;
    QFile out_;
    QSocketNotifier *input_ = nullptr;
    PageChannelReader reader_;
    QWindow *host_ = nullptr; // the program's window the page shows in, if any
};

} // namespace

int main(int argc, char **argv)
{
    // The engine's sandbox cannot run as root (test machines); for any other user it stays on.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QWebEngineUrlScheme scheme(pageScheme());
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::NoAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    makeStandardInputNonBlocking();

    WId parent = 0;
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--parent"));
    if (at >= 0 && at + 1 < arguments.size())
        parent = WId(arguments[at + 1].toULongLong());
    PageHelper helper(parent);
    return QApplication::exec();
}
