#include "config/settings.h"
#include "platform/assets.h"
#include "view/app_window.h"
#include "widget/material.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

namespace {

bool hasDisplay()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

int fail(const QString &message)
{
    std::fprintf(stderr, "velmora: %s\n", qPrintable(message));
    if (hasDisplay())
        QMessageBox::critical(nullptr, QStringLiteral("Velmora"), message);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));

    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption screenshot(QStringLiteral("screenshot"), QStringLiteral("Save what the window shows to FILE and quit."),
                                  QStringLiteral("FILE"));
    parser.addOption(screenshot);
    parser.process(app);

    QString error;
    const auto settings = Settings::fromFile(Settings::defaultPath(), &error);
    if (!settings)
        return fail(error);
    Settings::setInstance(*settings);
    Assets::initialize();

    Material::installAppStyle();

    // Until the start-up screens exist, the window opens on a placeholder page.
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *label = Material::plainLabel(QStringLiteral("ভোটার তালিকা ১২৩"), Material::font(36, 700),
                                       Material::scheme().primary);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);

    AppWindow window(page);
    window.resize(1280, 800);
    window.show();

    if (parser.isSet(screenshot)) {
        const QString file = parser.value(screenshot);
        QTimer::singleShot(1500, &window, [&window, file] {
            const bool ok = window.grab().save(file);
            QApplication::exit(ok ? 0 : 1);
        });
    }
    return app.exec();
}
