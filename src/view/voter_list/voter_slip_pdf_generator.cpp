/*
 * Shows the screen on which a centre's voter slips are split into PDF files and saved, one tile
 * for each file. VoterSlipPdfGeneratorState holds the data and does the work; the drop-downs,
 * tiles and download button only call it. Its changed signal leads to rebuild, which copies the
 * whole state into the widgets and remakes the tiles when the split differs. The constructor
 * builds the widgets, runs rebuild once, and starts loading only after a frame. During a full
 * download a painted band, placed by hand outside the layouts, covers the bottom of the page.
 */
#include "view/voter_list/voter_slip_pdf_generator.h"

#include "platform/paths.h"
#include "provider/after_frame.h"
#include "provider/voter_slip_pdf_generator_state.h"
#include "service/print.h"
#include "theme/border_radius.h"
#include "theme/shadow.h"
#include "widget/action_button.h"
#include "widget/animated_ai_border.h"
#include "widget/hyperlink.h"
#include "widget/list_tiles.h"
#include "widget/material.h"
#include "widget/no_data.h"
#include "widget/responsive_list_view.h"
#include "widget/theme_app_bar.h"
#include "widget/theme_drop_down.h"

#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace voter_slip_ui {

// A turning arc in the primary colour, 24 across.
class Spinner : public QWidget
{
public:
    explicit Spinner(QWidget *parent = nullptr) : QWidget(parent)
    {
        setFixedSize(24, 24);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_turn = new QVariantAnimation(this);
        m_turn->setStartValue(0.0);
        m_turn->setEndValue(360.0);
        m_turn->setDuration(1000);
        // A loop count of -1 repeats without end, one turn a second, until setRunning(false) stops
        // it.
        m_turn->setLoopCount(-1);
        connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_angle = v.toReal();
            update();
        });
    }
    // Visibility and animation change together, so a hidden spinner causes no repaints. Repeated
    // calls with true leave a running turn undisturbed, which matters because each rebuild calls
    // this for every tile.
    void setRunning(bool running)
    {
        setVisible(running);
        if (running && m_turn->state() != QAbstractAnimation::Running)
            m_turn->start();
        else if (!running)
            m_turn->stop();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Material::scheme().primary, 3, Qt::SolidLine, Qt::RoundCap));
        // Qt measures arcs in sixteenths of a degree, counter-clockwise, so the minus sign makes
        // the turn clockwise. At m_angle = 90 the start is -1440; the span stays at 4320, three
        // quarters of the circle. The inset of 3 leaves room for half of the 3 px pen.
        p.drawArc(QRectF(3, 3, 18, 18), int(-m_angle * 16), 270 * 16);
    }

private:
    QVariantAnimation *m_turn;
    qreal m_angle = 0;
};

// The red band over the bottom of the screen while every file is being saved.
class BusyBand : public QWidget
{
public:
    // The scroll body ends with spacing of the same 400, so that its last row can be scrolled
    // clear of the band; keep the two equal.
    static constexpr int bandHeight = 400;
    static inline const QString text = QStringLiteral("সবগুলো ফাইল ডাউনলোড হতে তুলনামূলক বেশী সময় লাগবে...\nএই পেজ বন্ধ/মিনিমাইজ করবেন না");

    explicit BusyBand(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("busyBand")); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(Qt::red));
        p.setPen(Qt::white);
        const QFont font = Material::font(36, 700);
        // 36 * 1.15 = 41.4 px for each line, whatever height the font itself reports.
        const double lineHeight = 36 * 1.15;
        const QRectF box = QRectF(rect()).adjusted(24, 24, -24, -24);
        // Laid out by hand so that the lines keep the 1.15 line height.
        std::vector<std::unique_ptr<QTextLayout>> layouts;
        // Runs on across the paragraphs, so a second paragraph starts below the first. The layouts
        // are kept until the end because the vertical centring needs the final total.
        double total = 0;
        for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
            auto layout = std::make_unique<QTextLayout>(paragraph, font, this);
            QTextOption option(Qt::AlignHCenter);
            option.setWrapMode(QTextOption::WordWrap);
            layout->setTextOption(option);
            layout->beginLayout();
            // createLine returns an invalid line once the paragraph's text is used up, which ends
            // the loop.
            for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
                line.setLineWidth(box.width());
                // Centres the line in its 41.4 px slot: if the first paragraph wraps into two
                // lines, the next paragraph's slot starts at 82.8.
                line.setPosition(QPointF(0, total + (lineHeight - line.height()) / 2));
                total += lineHeight;
            }
            layout->endLayout();
            layouts.push_back(std::move(layout));
        }
        // The band's 400 px less both margins leave 352, so two lines (82.8) start at 24 + 134.6 =
        // 158.6. Text taller than the box starts at its top edge instead of above it.
        const double top = box.top() + std::max(0.0, (box.height() - total) / 2);
        // One origin serves every layout, because the line positions already hold the offset from
        // the top of the text.
        for (const auto &layout : layouts)
            layout->draw(&p, QPointF(box.left(), top));
    }
};

} // namespace voter_slip_ui

using voter_slip_ui::BusyBand;
using voter_slip_ui::Spinner;

namespace {

QColor cardBackground()
{
    const ColorScheme &s = Material::scheme();
    return s.surfaceContainerLowest.isValid() ? s.surfaceContainerLowest : s.surface;
}

// Selectable, never rich text: the status may carry the service's words.
QLabel *selectableLabel(const QFont &font)
{
    QLabel *label = Material::plainLabel(QString(), font, Material::scheme().onSurface);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

} // namespace

// --- PdfListTile ------------------------------------------------------------------------

PdfListTile::PdfListTile(const QString &title, const QString &subtitle, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pdfListTile"));
    const ColorScheme &s = Material::scheme();
    // The card and the ink overlay share cell 0, 0 of this grid, so the overlay covers the card
    // and takes the taps for the whole tile.
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *card = new Card(this);
    card->setBackground(cardBackground());
    card->setRadius(ThemeBorderRadius::r2);
    card->setShadows(ThemeShadow::elevated(s));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(4 + 12, 10, 16, 10); // 4 inside the card, then the list row's own 12
    row->setSpacing(16);

    auto *avatar = new QWidget;
    avatar->setFixedSize(40, 40);
    avatar->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 20px;").arg(s.primary.name()));
    auto *avatarLayout = new QGridLayout(avatar);
    avatarLayout->setContentsMargins(0, 0, 0, 0);
    avatarLayout->addWidget(new IconLabel(QStringLiteral("picture_as_pdf"), 22, Qt::white), 0, 0, Qt::AlignCenter);
    row->addWidget(avatar, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = Material::plainLabel(title, Material::font(16, 600), s.primary);
    m_title->setObjectName(QStringLiteral("tileTitle"));
    m_subtitle = Material::plainLabel(subtitle, Material::font(12), s.onSurfaceVariant);
    m_subtitle->setObjectName(QStringLiteral("tileSubtitle"));
    m_failure = Material::plainLabel(QString(), Material::font(12, 500), s.error);
    m_failure->setObjectName(QStringLiteral("tileFailure"));
    m_failure->setWordWrap(true);
    // The failure line, the spinner and the mark start hidden; setMarks decides which of them
    // appear.
    m_failure->hide();
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    texts->addWidget(m_failure);
    row->addLayout(texts, 1);

    m_spinner = new Spinner;
    m_spinner->hide();
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_mark = new IconLabel(QStringLiteral("done_all"), 24, s.primary);
    m_mark->setFixedSize(24, 24);
    m_mark->hide();
    row->addWidget(m_mark, 0, Qt::AlignVCenter);

    grid->addWidget(card, 0, 0);
    // The flag is read at tap time, so a disabled tile ignores a tap even if one reaches the
    // overlay. An empty onTap is allowed and does nothing.
    m_overlay = new InkOverlay(ThemeBorderRadius::r2, [this, onTap = std::move(onTap)] {
        if (!m_disabled && onTap)
            onTap();
    }, this);
    m_overlay->setObjectName(QStringLiteral("hyperlinkOverlay"));
    m_overlay->setInkMargins(card->boxMargins());
    grid->addWidget(m_overlay, 0, 0);
    m_overlay->raise();
}

void PdfListTile::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
}

// Generating outranks failure, and failure outranks success. With isGenerated true and a failure
// set, the tile shows the error mark and the text; while isGenerating is true, only the spinner
// shows.
void PdfListTile::setMarks(bool isGenerating, bool isGenerated, const std::optional<QString> &failure)
{
    const ColorScheme &s = Material::scheme();
    m_spinner->setRunning(isGenerating);
    const bool failed = !isGenerating && failure.has_value();
    m_failure->setVisible(failed);
    // The text is cleared as well as hidden, so an old message does not linger in the label.
    m_failure->setText(failed ? *failure : QString());
    if (failed) {
        m_mark->setName(QStringLiteral("error"));
        m_mark->setColor(s.error);
    } else {
        m_mark->setName(QStringLiteral("done_all"));
        m_mark->setColor(s.primary);
    }
    m_mark->setVisible(!isGenerating && (isGenerated || failed));
}

void PdfListTile::setDisabled(bool disabled)
{
    // Each rebuild calls this, so an unchanged value returns early and no new effect is created.
    if (disabled == m_disabled)
        return;
    m_disabled = disabled;
    m_overlay->setAttribute(Qt::WA_TransparentForMouseEvents, disabled);
    if (disabled) {
        // setGraphicsEffect takes ownership of the effect and deletes the one before it, so
        // passing nullptr below both restores full opacity and frees this object.
        auto *effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(0.5);
        setGraphicsEffect(effect);
    } else {
        setGraphicsEffect(nullptr);
    }
}

QString PdfListTile::subtitle() const
{
    return m_subtitle->text();
}

QString PdfListTile::failureText() const
{
    // isHidden reports an explicit hide and not whether the widget is on screen, so the answer
    // also holds before the window is shown.
    return m_failure->isHidden() ? QString() : m_failure->text();
}

// Gives "spinner", the mark's icon name ("error" or "done_all"), or an empty string when neither
// is shown.
QString PdfListTile::trailing() const
{
    if (!m_spinner->isHidden())
        return QStringLiteral("spinner");
    if (!m_mark->isHidden())
        return m_mark->name();
    return QString();
}

// --- VoterSlipPdfGenerator --------------------------------------------------------------

VoterSlipPdfGenerator::VoterSlipPdfGenerator(qint64 centerId, QWidget *parent)
    : QWidget(parent), m_centerId(centerId), m_state(new VoterSlipPdfGeneratorState(centerId, this))
{
    setObjectName(QStringLiteral("voterSlipPdfGenerator"));
    setAutoFillBackground(true);
    m_state->setContext(this);
    // The state gets its file path through this callback, which keeps the dialog in the view.
    // Without a downloads folder the bare file name is proposed; a cancelled dialog returns an
    // empty string, which becomes nullopt.
    m_state->setSaveDialog([this](const QString &name) -> std::optional<QString> {
        const QString dir = Paths::downloads();
        const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("পিডিএফ সেভ করুন"),
                                                            dir.isEmpty() ? name : dir + QLatin1Char('/') + name,
                                                            QStringLiteral("PDF (*.pdf)"));
        return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen);
    });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(ThemeAppBar::transparent(this, VoterSlipPdfGeneratorState::title));

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("slipScroll"));
    // Lets the content take the viewport's width, which the word-wrapped labels and the file grid
    // depend on.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    Material::styleScrollBars(m_scroll);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("slipContent"));
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(16, 0, 16, 16);
    body->setSpacing(0);

    // 1. The loading placeholder, 24 below the bar.
    m_loading = new QWidget;
    auto *loadingColumn = new QVBoxLayout(m_loading);
    loadingColumn->setContentsMargins(0, 24, 0, 0);
    loadingColumn->addWidget(NoData::loading(this), 0, Qt::AlignHCenter);
    body->addWidget(m_loading);

    // 2. The two choices, equal widths, 8 apart, 4 above and 8 below.
    m_options = new QWidget;
    auto *options = new QHBoxLayout(m_options);
    options->setContentsMargins(0, 4, 0, 8);
    options->setSpacing(8);
    const ThemeDropDownOptions plain{.padding = QMargins(), .showClearButton = false, .useSearch = false};
    // Options and selection are JSON objects compared by their "value" key, with the number as a
    // string: a perRow of 3 is passed as {"value": "3"}. rebuild uses the same form.
    m_perRowField = ThemeDropDown::map(
        this, QStringLiteral("value"), VoterSlipPdfGeneratorState::perRowLabel,
        [this](const std::optional<nlohmann::json> &r) { Print::guarded("Per row", [&] { m_state->choosePerRow(r); }); },
        VoterSlipPdfGeneratorState::perRowOptions(), nlohmann::json{{"value", std::to_string(m_state->perRow())}},
        plain);
    m_perRowField->setObjectName(QStringLiteral("perRowField"));
    m_pagesField = ThemeDropDown::map(
        this, QStringLiteral("value"), VoterSlipPdfGeneratorState::pagesLabel,
        [this](const std::optional<nlohmann::json> &r) { Print::guarded("Pages", [&] { m_state->choosePagesPerPdf(r); }); },
        VoterSlipPdfGeneratorState::pageOptions(),
        nlohmann::json{{"value", std::to_string(m_state->pagesPerPdf())}}, plain);
    m_pagesField->setObjectName(QStringLiteral("pagesField"));
    options->addWidget(m_perRowField, 1);
    options->addWidget(m_pagesField, 1);
    body->addWidget(m_options);

    // 3. and 4. The status line and the file count.
    m_status = selectableLabel(Material::font(14));
    m_status->setObjectName(QStringLiteral("statusText"));
    body->addWidget(m_status);
    m_count = selectableLabel(Material::font(14));
    m_count->setObjectName(QStringLiteral("fileCountText"));
    body->addWidget(m_count);

    // 5. Download-all in the animated border, 8 above and below.
    m_buttonBlock = new QWidget;
    auto *buttonColumn = new QVBoxLayout(m_buttonBlock);
    buttonColumn->setContentsMargins(0, 8, 0, 8);
    buttonColumn->setSpacing(8);
    m_downloadAll = new ActionButton(ActionButton::Options{
        .label = VoterSlipPdfGeneratorState::downloadAllText,
        .onTap = [this] { Print::guarded("Download all", [this] { m_state->downloadAll(); }); },
        .margin = QMargins()});
    m_downloadAll->setObjectName(QStringLiteral("downloadAllButton"));
    buttonColumn->addWidget(new AnimatedAiBorder(m_downloadAll, ThemeBorderRadius::r2));
    m_stop = Material::plainLabel(QString(), Material::font(13, 500), Material::scheme().error);
    m_stop->setObjectName(QStringLiteral("downloadAllStop"));
    m_stop->setWordWrap(true);
    buttonColumn->addWidget(m_stop);
    body->addWidget(m_buttonBlock);

    // 6. and 7. A gap, then the files.
    body->addSpacing(8);
    m_fileList = new QWidget;
    m_fileList->setObjectName(QStringLiteral("fileList"));
    auto *grid = new ResponsiveGridLayout(m_fileList);
    grid->setContentsMargins(0, 0, 0, 16);
    body->addWidget(m_fileList);

    // 8. Room to scroll the last row above the band.
    body->addSpacing(400);
    // Takes up spare height, so a short page stays at the top instead of spreading out.
    body->addStretch(1);
    m_scroll->setWidget(content);
    column->addWidget(m_scroll, 1);

    // A child of the page and of no layout, so it stays put while the content scrolls; placeBand
    // sets its geometry.
    m_band = new BusyBand(this);
    m_band->hide();

    // Connected before the load is posted, so the changes that loading brings reach rebuild.
    connect(m_state, &VoterSlipPdfGeneratorState::changed, this, [this] { Print::guarded("Slips", [this] { rebuild(); }); });
    rebuild();
    // Posted and not called directly, so the page can paint its first state before loading begins.
    AfterFrame::post([this] { Print::guarded("Slips load", [this] { m_state->loadData(); }); }, this);
}

VoterSlipPdfGenerator::~VoterSlipPdfGenerator() = default;

bool VoterSlipPdfGenerator::isShowingLoading() const
{
    return !m_loading->isHidden();
}

QString VoterSlipPdfGenerator::statusText() const
{
    return m_status->isHidden() ? QString() : m_status->text();
}

QString VoterSlipPdfGenerator::fileCountText() const
{
    return m_count->isHidden() ? QString() : m_count->text();
}

bool VoterSlipPdfGenerator::isBusyBandShown() const
{
    return !m_band->isHidden();
}

// Runs once from the constructor and then on every changed signal. It reads the state and writes
// the widgets, so repeated runs give the same screen.
void VoterSlipPdfGenerator::rebuild()
{
    const VoterSlipPdfGeneratorState &s = *m_state;
    const bool loading = s.isLoading();
    const bool hasFiles = s.fileCount() > 0;
    m_loading->setVisible(loading);
    m_options->setVisible(!loading);
    // Set from the state each time, so the drop-downs show the values in force and not merely the
    // last pick.
    m_perRowField->setSelected(nlohmann::json{{"value", std::to_string(s.perRow())}});
    m_pagesField->setSelected(nlohmann::json{{"value", std::to_string(s.pagesPerPdf())}});

    m_status->setText(s.statusText());
    m_status->setVisible(!s.statusText().isEmpty());
    // With files the status lines up above the list; without them it stands centred as the page's
    // message.
    m_status->setAlignment(hasFiles ? Qt::AlignLeft : Qt::AlignHCenter);
    m_count->setText(s.fileCountText());
    m_count->setVisible(hasFiles);
    m_buttonBlock->setVisible(hasFiles);
    m_downloadAll->setLoading(s.isDownloadingAll());
    m_downloadAll->setDisabled(s.isDownloadingAll());
    m_stop->setText(s.downloadAllStopText().value_or(QString()));
    m_stop->setVisible(s.downloadAllStopText().has_value());

    // The rows: made anew when the records were cut again, else their marks are updated.
    m_fileList->setVisible(!loading);
    // The cast relies on the constructor having given m_fileList a ResponsiveGridLayout; change
    // both places together.
    auto *grid = static_cast<ResponsiveGridLayout *>(m_fileList->layout());
    // The key packs both choices into one number: 50 pages and 3 per row give 503. Pairs stay
    // distinct as long as perRow is below 10. The count is compared too, since newly loaded
    // records can change it under the same choices.
    if (int(m_tiles.size()) != s.fileCount() || m_tilesCut != s.pagesPerPdf() * 10 + s.perRow()) {
        for (PdfListTile *tile : m_tiles) {
            // Leaves the grid and the screen at once, as deleteLater frees the tile only when
            // control returns to the event loop.
            grid->removeWidget(tile);
            tile->hide();
            tile->deleteLater(); // it may be the one whose tap led here
        }
        m_tiles.clear();
        for (int i = 0; i < s.fileCount(); ++i) {
            // The index is captured by value and stays right because tiles are replaced all
            // together, never one by one; tile i stands for file i.
            auto *tile = new PdfListTile(VoterSlipPdfGeneratorState::tileTitle, s.subtitle(i), [this, i] {
                Print::guarded("Slip file", [this, i] { m_state->onTapGenerate(i); });
            });
            grid->addWidget(tile);
            m_tiles.push_back(tile);
        }
        // Stored only after the tiles exist, so the next run with the same count and choices keeps
        // them.
        m_tilesCut = s.pagesPerPdf() * 10 + s.perRow();
    }
    // While one file is being made every tile is disabled, including its own, so a second one
    // cannot be started by a tap.
    const bool busy = s.anyGenerating();
    // Covers new and kept tiles alike; for kept ones this is the only update they get.
    for (int i = 0; i < int(m_tiles.size()); ++i) {
        m_tiles[size_t(i)]->setSubtitle(s.subtitle(i));
        m_tiles[size_t(i)]->setMarks(s.isGenerating(i), s.isGenerated(i), s.failureText(i));
        m_tiles[size_t(i)]->setDisabled(busy);
    }

    m_band->setVisible(s.isDownloadingAll());
    placeBand();
}

// No layout moves the band, so each new size of the page has to place it again.
void VoterSlipPdfGenerator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBand();
}

void VoterSlipPdfGenerator::placeBand()
{
    // Tied to the bottom edge: at a height of 900 it starts at 500, and at 300 it starts at -100,
    // which cuts off its top.
    m_band->setGeometry(0, height() - BusyBand::bandHeight, width(), BusyBand::bandHeight);
    // Keeps the band above the scroll area, its sibling in the same parent.
    m_band->raise();
}
