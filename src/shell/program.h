#pragma once

#include "model/program_context.h"
#include "server/http_downloader.h"

#include <memory>
#include <utility>
#include <vector>

class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TForm6;
class TForm7;

// The application object: the context every window shares, and the six windows, created in
// their fixed order and living until the program ends. It alone knows the windows: a window's
// request of another (a message, the settings window) goes through the context's requests.
class Program final : public ProgramContext {
public:
    explicit Program(const QString &programFolder);
    ~Program() override;

    // Creates the six windows in order; each creation runs its start-up steps.
    void start();

    void showMessage(const QString &text, int code = 0) override;
    void openSettings(bool fullForm) override;
    void showTimetable(bool menu) override;
    void loadScheme(const QString &name) override;
    void loadCalendar() override;
    QString ZaprosHTTP(const QString &address) override;
    std::optional<QString> fetchWhole(const QString &address, int withinMs, int *status = nullptr) override;
    bool isRequestWaiting() const override { return http_.isWaiting(); }

    std::unique_ptr<TForm1> Form1;
    std::unique_ptr<TForm2> Form2;
    std::unique_ptr<TForm3> Form3;
    std::unique_ptr<TForm4> Form4;
    std::unique_ptr<TForm6> Form6;
    std::unique_ptr<TForm7> Form7;

private:
    void followSettings();
    void showSetting(Setting setting);

    HttpDownloader http_;
    std::vector<std::pair<QString, int>> waitingMessages_; // asked before the message window was made
};
