// Renders the voter-slip screen offscreen and saves PNG files: loading, ready (wide and
// narrow), a file being made, made and failed rows, the band of a download-all run. Also
// saves the PDF of the first file of centre 5012 (three and two to a row) next to them.
// The local service runs in-process. Not part of the application.
#include "config/settings.h"
#include "platform/assets.h"
#include "platform/paths.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_splash.h"
#include "provider/voter_slip_pdf_generator_state.h"
#include "service/hive_database.h"
#include "service/print.h"
#include "screen_kit.h"
#include "test_service.h"
#include "view/app_window.h"
#include "view/voter_list/voter_slip_pdf_generator.h"
#include "widget/material.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

using screen_kit::pump;

bool pumpUntil(const std::function<bool()> &done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        pump(5);
    return done();
}

void save(QWidget *w, const QString &name)
{
    screen_kit::save(w, name, 120);
}

void savePdf(VoterSlipPdfGeneratorState &state, const QString &name)
{
    bool ended = false;
    state.generatePdf(state.pdfChunks().front(), false, state.fileName(0), [&](std::optional<QByteArray> pdf, QString e) {
        ended = true;
        if (!pdf) {
            std::fprintf(stderr, "pdf failed: %s\n", qPrintable(e));
            return;
        }
        QFile f(screen_kit::out().filePath(name));
        if (f.open(QIODevice::WriteOnly) && f.write(*pdf) == pdf->size())
            std::printf("%s\n", qPrintable(f.fileName()));
    });
    pumpUntil([&] { return ended; });
}

void shoot(TestService &service, QSize size, const QString &suffix, bool withExtras)
{
    auto *screen = new VoterSlipPdfGenerator(5012);
    screen->state().setUserIdSource([] { return nlohmann::json(1); });
    AppWindow window(screen);
    window.resize(size);
    window.show();
    if (withExtras) {
        service.setFailure("/api/voter/center", TestService::Failure::SlowBody, 800);
        pump(300);
        save(&window, QStringLiteral("slips_loading"));
    }
    pumpUntil([&] { return !screen->state().isLoading(); });
    service.clearFailures();
    pump(4000); // past the button's border animation
    save(&window, QStringLiteral("slips_ready_") + suffix);
    if (!withExtras)
        return;

    VoterSlipPdfGeneratorState &state = screen->state();
    state.setSaveDialog([](const QString &) { return std::nullopt; });
    savePdf(state, QStringLiteral("slips_3_per_row.pdf"));

    // File 1 made, file 2 failed (one picture answers 404), file 3 being made.
    state.onTapGenerate(0);
    pumpUntil([&] { return !state.isGenerating(0); });
    service.setFailure(state.pdfChunks()[1][5].image->toStdString(), TestService::Failure::NotFound);
    state.onTapGenerate(1);
    pumpUntil([&] { return !state.isGenerating(1); });
    service.clearFailures();
    service.setFailure("/files/voters/photo/", TestService::Failure::SlowHeaders, 3000);
    state.onTapGenerate(2);
    save(&window, QStringLiteral("slips_rows_") + suffix);
    pumpUntil([&] { return !state.isGenerating(2); });
    service.clearFailures();

    // A download-all run: the band over the bottom.
    service.setFailure("/files/voters/photo/", TestService::Failure::SlowHeaders, 3000);
    state.downloadAll();
    pump(1500);
    save(&window, QStringLiteral("slips_download_all_") + suffix);
    pumpUntil([&] { return !state.isDownloadingAll(); }, 60000);
    service.clearFailures();

    state.choosePerRow(nlohmann::json{{"value", "2"}});
    savePdf(state, QStringLiteral("slips_2_per_row.pdf"));
    save(&window, QStringLiteral("slips_two_per_row_") + suffix);
}

} // namespace

int main(int argc, char **argv)
{
    screen_kit::Session session(argc, argv);
    TestService &service = session.service();

    shoot(service, QSize(1280, 800), QStringLiteral("wide"), true);
    shoot(service, QSize(420, 860), QStringLiteral("narrow"), false);
    return 0;
}
