#include "timetable/web_browser.h"

#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <atomic>

// Refuses every request a document makes (images, style sheets, frames, links followed), so
// a page shows only what it carries itself and tells no server that it was opened. The one
// load let through is the document itself: the engine loads the text given to setHtml as a
// "data:" address in the main frame, as if typed.
class RequestBlocker final : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame
            && info.navigationType() == QWebEngineUrlRequestInfo::NavigationTypeTyped
            && info.requestUrl().scheme() == QLatin1String("data"))
            return;
        info.block(true);
        ++blocked_; // the engine may call this from its own thread
    }
    int blocked() const { return blocked_; }

private:
    std::atomic<int> blocked_{0};
};

WebBrowser::WebBrowser(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WebBrowser1"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

WebBrowser::~WebBrowser()
{
    // The page must go before its profile, and the profile before the blocker it points at.
    delete view_;
    delete profile_;
}

QUrl WebBrowser::baseUrl()
{
    return QUrl(QStringLiteral("http://menu.invalid/"));
}

void WebBrowser::loadHtml(const QString &html)
{
    html_ = html;
    if (!view_)
        createView();
    view_->setHtml(html, baseUrl());
}

int WebBrowser::blockedRequests() const
{
    return blocker_ ? blocker_->blocked() : 0;
}

void WebBrowser::createView()
{
    blocker_ = std::make_unique<RequestBlocker>();
    profile_ = new QWebEngineProfile(this); // no storage name: nothing is kept on disk
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile_->setUrlRequestInterceptor(blocker_.get());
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

    view_ = new QWebEngineView(this);
    view_->setPage(new QWebEnginePage(profile_, view_));
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    connect(view_, &QWebEngineView::loadFinished, this, &WebBrowser::loadFinished);
    layout()->addWidget(view_);
}
