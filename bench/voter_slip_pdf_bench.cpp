// Voter slips of the large sample centre (6101, 5,000 voters) at three to a row, 18 to a
// page, 10 pages to a file: 28 files, 278 pages.
//   BM_SlipsCentreAllFiles   every file made as the screen makes it: the pictures fetched
//                            from the local service on loopback (8 at once), the PDF drawn
//                            on a worker thread while the next file's pictures are fetched;
//                            one file after another, without the download-all pause and
//                            without writing to disk
//   BM_SlipsRenderOnly       the drawing alone, the pictures already in memory
//   BM_SlipsFetchOnly        the pictures of the 28 files alone, fetched as the screen fetches
//                            them (8 at once), one file after another
//   BM_SlipsBareWriter       the floor: the same 28 files drawn by a bare PDF writer (QPdfWriter
//                            and QPainter alone) from the voters' own pictures already in memory,
//                            each decoded as its slip is drawn; /1 decodes a file's pictures on
//                            every core before drawing it
#include "config/settings.h"
#include "constant/constant.h"
#include "merundal/bangla_font_manager.h"
#include "platform/paths.h"
#include "provider/voter_slip_pdf_generator_state.h"
#include "service/local_save.h"
#include "service/slip_image_fetcher.h"
#include "test_service.h"

#include <QBuffer>
#include <QEventLoop>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentMap>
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

// Every voter's picture as the service sends it, by file and slip.
const std::vector<std::vector<QByteArray>> &pictures()
{
    static const std::vector<std::vector<QByteArray>> all = [] {
        SlipWorld &w = world();
        httplib::Client client("127.0.0.1", w.service.port());
        std::vector<std::vector<QByteArray>> files;
        for (const auto &chunk : w.state->pdfChunks()) {
            std::vector<QByteArray> file;
            for (const SlipRecord &slip : chunk) {
                auto res = client.Get(slip.image.value_or(QString()).toStdString());
                file.push_back(QByteArray::fromStdString(res ? res->body : std::string()));
            }
            files.push_back(std::move(file));
        }
        return files;
    }();
    return all;
}

QRectF fittedBox(const QSizeF &pixels, const QRectF &box)
{
    const double scale = std::min({1.0, box.width() / pixels.width(), box.height() / pixels.height()});
    const QSizeF size = pixels * scale;
    return {box.x() + (box.width() - size.width()) / 2, box.y(), size.width(), size.height()};
}

// One file as a bare writer draws it: banner, picture, frame, the two lines wrapped.
QByteArray bareFile(const std::vector<SlipRecord> &slips, const std::vector<QByteArray> &encoded,
                    const std::vector<QImage> *decoded, const SlipFonts &fonts)
{
    static const QImage banner = QImage::fromData(Constant::voterSlipFooterImage(), "JPG");
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(SlipGeometry::margin, SlipGeometry::margin, SlipGeometry::margin,
                                               SlipGeometry::margin),
                                     QPageLayout::Point));
    QPainter p(&writer);
    const SlipGeometry g = SlipGeometry::forPerRow(3, QFontMetricsF(fonts.centre, &writer).lineSpacing(),
                                                   QFontMetricsF(fonts.name, &writer).lineSpacing());
    for (size_t i = 0; i < slips.size(); ++i) {
        const int onPage = int(i % size_t(g.slipsPerPage()));
        if (i > 0 && onPage == 0)
            writer.newPage();
        const double x = (onPage % g.perRow) * g.width;
        const double y = (onPage / g.perRow) * g.height;
        p.drawImage(fittedBox(banner.size(), QRectF(x, y, g.width, g.bannerHeight)), banner);
        const QImage picture = decoded ? (*decoded)[i] : QImage::fromData(encoded[i]);
        p.drawImage(fittedBox(picture.size(), QRectF(x, y + g.bannerHeight, g.width, g.imageHeight)), picture);
        const QRectF frame(x + 0.5, y + g.bannerHeight + g.imageHeight + 0.5, g.width - 1, g.textHeight - 1);
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(frame);
        const QRectF text = frame.adjusted(4.5, 1.5, -4.5, -1.5);
        p.setFont(fonts.centre);
        const QString centre = VoterSlipPdf::centreLine(slips[i], fonts.legacy);
        QRectF used;
        p.drawText(text, Qt::TextWordWrap, centre, &used);
        p.setFont(fonts.name);
        p.drawText(text.adjusted(0, used.height(), 0, 0), Qt::TextWordWrap, VoterSlipPdf::nameLine(slips[i], fonts.legacy));
    }
    p.end();
    return pdf;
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

void BM_SlipsFetchOnly(benchmark::State &state)
{
    SlipWorld &w = world();
    for (auto _ : state) {
        for (const auto &chunk : w.state->pdfChunks()) {
            std::vector<std::optional<QString>> paths;
            for (const SlipRecord &slip : chunk)
                paths.push_back(slip.image);
            SlipImageFetcher fetcher;
            QEventLoop loop;
            bool ok = false;
            fetcher.fetchAll(paths, [&](SlipImagesResult result) {
                ok = result.ok();
                loop.quit();
            });
            loop.exec();
            if (!ok) {
                state.SkipWithError("a picture failed");
                return;
            }
        }
    }
}
BENCHMARK(BM_SlipsFetchOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_SlipsBareWriter(benchmark::State &state)
{
    SlipWorld &w = world();
    const auto &files = pictures();
    const SlipFonts fonts = SlipFonts::current();
    const bool parallel = state.range(0) == 1;
    qint64 bytes = 0;
    for (auto _ : state) {
        for (size_t f = 0; f < files.size(); ++f) {
            const std::vector<SlipRecord> &slips = w.state->pdfChunks()[f];
            if (parallel) {
                const std::vector<QImage> decoded = QtConcurrent::blockingMapped<std::vector<QImage>>(
                    files[f], [](const QByteArray &png) { return QImage::fromData(png); });
                bytes += bareFile(slips, files[f], &decoded, fonts).size();
            } else {
                bytes += bareFile(slips, files[f], nullptr, fonts).size();
            }
        }
    }
    state.counters["files"] = double(files.size());
    state.counters["MB_per_run"] = double(bytes) / state.iterations() / 1e6;
}
BENCHMARK(BM_SlipsBareWriter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
