#pragma once

#include "timetable/page_channel.h"

#include <QString>
#include <QWidget>

class QProcess;

// What the page helper says of the page it shows, for the record and for tests.
struct PageReport final {
    QString title;
    QString text; // the page's text as laid out
    int blockedRequests = 0;
};

// The embedded browser that shows a document given as text. The browser engine runs in a
// helper program of its own (urokomer_page, beside the program), started when a document is
// first loaded and ended by release(): a run that never shows a page never starts the engine,
// and the memory a page took is given back when its window closes. Where the platform lets
// one program's window hold another's (X11, Windows), the page shows inside this widget;
// elsewhere in a window of its own. No script runs, every request the document makes is
// refused, and a document of any size is shown.
class WebBrowser final : public QWidget {
    Q_OBJECT
public:
    explicit WebBrowser(QWidget *parent = nullptr);
    ~WebBrowser() override;

    // The helper program; by default urokomer_page in the program's folder.
    void setHelperProgram(const QString &path);
    QString helperProgram() const;

    // Shows `html` as the document. The previous document stays until this one replaces it.
    void loadHtml(const QString &html);
    // Ends the helper and forgets the document; the next document starts it again.
    void release();

    // The document last given to loadHtml since the last release.
    QString html() const { return html_; }
    // Whether the helper runs (it was started and not released).
    bool hasView() const { return process_ != nullptr; }
    // Whether the page's window has been put inside this widget.
    bool embedded() const { return embedded_; }
    // Asks the helper for a report on the page; `reported` follows.
    void requestReport();

signals:
    // The document was shown (true), or could not be (false: the helper did not start, ended,
    // or the engine failed on the page).
    void loadFinished(bool ok);
    void reported(const PageReport &report);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void start();
    void send(const QByteArray &word, const QByteArray &payload = QByteArray());
    void sendSize();
    void readHelper();
    void handle(const PageMessage &message);
    void helperFailed();

    QString helper_; // "" for the default
    QString html_;
    QWidget *host_ = nullptr; // the native window the page's window is put into
    QProcess *process_ = nullptr;
    PageChannelReader reader_;
    bool embedded_ = false;
};
