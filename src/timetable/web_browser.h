#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

#include <memory>

class QWebEngineProfile;
class QWebEngineView;
class RequestBlocker;

// The embedded browser that shows a document given as text: a web view with JavaScript,
// plug-ins and every network request switched off, in a profile of its own that keeps nothing
// on disk. The view (and with it the browser engine) is made when the first document is
// loaded, so a run that never shows one never starts the engine.
class WebBrowser final : public QWidget {
    Q_OBJECT
public:
    explicit WebBrowser(QWidget *parent = nullptr);
    ~WebBrowser() override;

    // The address relative links of a document resolve against; it names no real host.
    static QUrl baseUrl();

    // Shows `html` as the document. The previous document stays until this one replaces it.
    void loadHtml(const QString &html);

    // The document last given to loadHtml.
    QString html() const { return html_; }
    bool hasView() const { return view_ != nullptr; }
    QWebEngineView *view() const { return view_; }
    // Requests the document made and the blocker refused, for the record.
    int blockedRequests() const;

signals:
    void loadFinished(bool ok);

private:
    void createView();

    QString html_;
    std::unique_ptr<RequestBlocker> blocker_;
    QWebEngineProfile *profile_ = nullptr;
    QWebEngineView *view_ = nullptr;
};
