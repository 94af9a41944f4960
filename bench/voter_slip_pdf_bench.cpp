// Voter slips of the large sample centre (6101, 5,000 voters) at three to a row, 18 to a
// page, 10 pages to a file: 28 files, 278 pages.
//   BM_SlipsCentreAllFiles   every file made as the screen makes it: the pictures fetched
//                            from the local service on loopback (8 at once), the PDF drawn
//                            on a worker thread while the next file's pictures are fetched;
//                            one file after another, without the download-all pause and
//                            without writing to disk
//   BM_SlipsRenderOnly       the drawing alone, the pictures already in memory
#include "config/settings.h"
#include "merundal/bangla_font_manager.h"
#include "platform/paths.h"
#include "provider/voter_slip_pdf_generator_state.h"
#include "service/local_save.h"
#include "test_service.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct SlipWorld {
    QTemporaryDir dir;
    TestService service;
    std::unique_ptr<VoterSlipPdfGeneratorState> state;

    SlipWorld()
    {
        Paths::setRoot(dir.path());
        LocalSave::resetForTests();
        service.start();
        QString error;
        Settings::setInstance(*Settings::fromJson(QByteArray::fromStdString(service.settingsJson()), &error));
        state = std::make_unique<VoterSlipPdfGeneratorState>(6101);
        state->setUserIdSource([] { return nlohmann::json(1); });
        QEventLoop loop;
        QObject::connect(state.get(), &VoterSlipPdfGeneratorState::changed, &loop, [&] {
            if (!state->isLoading())
                loop.quit();
        });
        state->loadData();
        loop.exec();
    }
    ~SlipWorld()
    {
        state.reset();
        service.stop();
        Paths::setRoot({});
    }
};

SlipWorld &world()
{
    static SlipWorld w;
    return w;
}

void BM_SlipsCentreAllFiles(benchmark::State &state)
{
    SlipWorld &w = world();
    if (w.state->voterRecords().size() != 5000) {
        state.SkipWithError("centre 6101 did not load");
        return;
    }
    qint64 bytes = 0;
    for (auto _ : state) {
        for (int i = 0; i < w.state->fileCount(); ++i) {
            QEventLoop loop;
            bool ok = false;
            w.state->generatePdf(w.state->pdfChunks()[size_t(i)], false, w.state->fileName(i),
                                 [&](std::optional<QByteArray> pdf, QString) {
                                     ok = pdf.has_value();
                                     bytes += pdf ? pdf->size() : 0;
                                     loop.quit();
                                 },
                                 i);
            loop.exec();
            if (!ok) {
                state.SkipWithError("a file failed");
                return;
            }
        }
    }
    state.counters["files"] = w.state->fileCount();
    state.counters["MB_per_run"] = double(bytes) / state.iterations() / 1e6;
}
BENCHMARK(BM_SlipsCentreAllFiles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_SlipsRenderOnly(benchmark::State &state)
{
    SlipWorld &w = world();
    // Every slip gets a picture of the same size as the service's, decoded anew each time.
    httplib::Client client("127.0.0.1", w.service.port());
    auto res = client.Get("/files/voters/photo/610100001.png");
    const QByteArray picture = QByteArray::fromStdString(res ? res->body : std::string());
    const SlipFonts fonts = SlipFonts::current();
    for (auto _ : state) {
        for (const auto &chunk : w.state->pdfChunks()) {
            const std::vector<QByteArray> images(chunk.size(), picture);
            benchmark::DoNotOptimize(VoterSlipPdf::render(chunk, images, 3, fonts));
        }
    }
}
BENCHMARK(BM_SlipsRenderOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
