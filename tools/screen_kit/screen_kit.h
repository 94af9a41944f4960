#pragma once

// What every headless screenshot tool starts with: the offscreen platform, a throwaway
// home folder, the app's assets and style, storage, the local service in-process with
// settings pointing at it, and helpers to let the event loop run and to save pictures.
#include "test_service.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <functional>

class QWidget;

namespace screen_kit {

// The folder the pictures go to: the tool's first argument, else the session's default.
QDir &out();

// Runs the event loop (deferred deletions and after-frame callbacks included) for `ms`.
void pump(int ms);

// Runs the event loop until `done` holds, for `ms` at the most.
void waitFor(const std::function<bool()> &done, int ms = 15000);

// Saves what `w` shows as <out>/<name>.png, after letting it settle for `settleMs`.
void save(QWidget *w, const QString &name, int settleMs = 0);
void saveImage(const QImage &image, const QString &name);

class Session
{
public:
    struct Options {
        QString defaultFolder = QStringLiteral("screens");
        bool registerProviders = true; // the splash and sign-in state objects
    };
    Session(int &argc, char **argv, Options options);
    Session(int &argc, char **argv) : Session(argc, argv, Options{}) {}
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    TestService &service() { return m_service; }
    QString homePath() const { return m_home.path(); }

private:
    QTemporaryDir m_home;
    bool m_environment;
    QApplication m_app;
    TestService m_service;
};

} // namespace screen_kit
