/*
 * Fills the corner card of the country map from two sources. WholeCountryResult follows the map
 * state: its rebuild() picks one of three displays from the selected feature, drops the old card
 * and builds the new one. The shares inside the alliance card are a panel of their own, which
 * listens to the result provider and replaces its content at each notification. The width of the
 * parent widget, watched through an event filter, decides which of two forms the alliance card
 * takes.
 */
#include "widget/whole_country/whole_country_result.h"

#include "platform/assets.h"
#include "provider/app_root.h"
#include "provider/provider_result.h"
#include "provider/provider_whole_country_map.h"
#include "provider/whole_country_result_table_state.h"
#include "service/global_function.h"
#include "service/local_function.h"
#include "widget/linear_progress.h"
#include "widget/map_overlay_cards.h"
#include "widget/material.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The card comes with a QVBoxLayout as its layout. WholeCountryResult::rebuild() casts
// card->layout() back to that type, so another layout here would break the casts.
Card *whiteCard(int left, int top, int right, int bottom)
{
    Card *card = MapOverlay::whiteCard(12);
    auto *column = new QVBoxLayout(card);
    // The card already keeps its layout inside the box: only the padding is ours.
    column->setContentsMargins(left, top, right, bottom);
    column->setSpacing(0);
    return card;
}

} // namespace

// ---------------------------------------------------------------- alliance shares

AllianceSharesPanel::AllianceSharesPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("allianceSharesPanel"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    connect(&AppRoot::read<ProviderResult>(), &ProviderBase::changed, this, &AllianceSharesPanel::rebuild);
    rebuild();
}

// The same parties as the shares (TKV, NCP, ABP, LDP, BNIP, BKA, BKM, KM, BDP).
qint64 AllianceSharesPanel::tessaranJotResult(const ResultModel &r)
{
    return r.tkv + r.ncp + r.abp + r.ldp + r.bnip + r.bka + r.bkm + r.km + r.bdp;
}

// BNP, JAGPA, GOP.
qint64 AllianceSharesPanel::bnpJotResult(const ResultModel &r)
{
    return r.bnp + r.jagpa + r.gop;
}

QStringList AllianceSharesPanel::texts() const
{
    QStringList out;
    if (!m_content)
        return out;
    // The labels come in the order in which they were added, so the order of the addWidget() calls
    // in rebuild() is also the order of this list.
    for (QLabel *label : m_content->findChildren<QLabel *>())
        out << label->text();
    return out;
}

void AllianceSharesPanel::rebuild()
{
    if (m_content) {
        // deleteLater() keeps the old content alive until control is back in the event loop;
        // hiding it first stops it from showing beside its replacement.
        m_content->hide();
        m_content->deleteLater();
    }
    const auto &country = AppRoot::read<ProviderResult>().countryResult();
    if (!country) {
        auto *bar = new LinearProgress;
        bar->setObjectName(QStringLiteral("allianceLoading"));
        m_content = bar;
        m_column->addWidget(bar);
        return;
    }
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    // Builds one side, the percentage over the votes. The left side is aligned right and the right
    // side left, so the two face each other across the middle.
    auto side = [](const QString &share, qint64 votes, QColor colour, Qt::Alignment align) {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // The number is put together first and its digits are turned into Bangla ones last, so the
        // formatting works on plain digits.
        auto *top = Material::plainLabel(englishToBanglaDigit(share + QLatin1Char('%')), Material::font(16, 700), colour);
        auto *bottom = Material::plainLabel(englishToBanglaDigit(currencyDigit(votes)), Material::font(10, 700), colour);
        top->setAlignment(align);
        bottom->setAlignment(align);
        column->addWidget(top);
        column->addWidget(bottom);
        return box;
    };
    // Four equal stretches share the spare width: 40 spare pixels give 10 at each outer edge and
    // 10 + 4 + 10 = 24 between the sides.
    line->addStretch(1);
    line->addWidget(side(tessaranJotResultPercent(*country), tessaranJotResult(*country), QColor::fromRgba(0xFF388E3C),
                         Qt::AlignRight));
    line->addStretch(1);
    line->addSpacing(4);
    line->addStretch(1);
    line->addWidget(side(bnpJotResultPercent(*country), bnpJotResult(*country), QColor::fromRgba(0xFFD32F2F),
                         Qt::AlignLeft));
    line->addStretch(1);
    m_content = row;
    m_column->addWidget(row);
}

// ---------------------------------------------------------------- the card

WholeCountryResult::WholeCountryResult(QWidget *parent)
    : QWidget(parent), m_state(AppRoot::read<ProviderWholeCountryMap>())
{
    setObjectName(QStringLiteral("wholeCountryResult"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    connect(&m_state, &ProviderBase::changed, this, &WholeCountryResult::rebuild);
    rebuild();
}

// Each new parent gets the filter. A former parent may still have it, but eventFilter() acts only
// on events of the present one.
bool WholeCountryResult::event(QEvent *event)
{
    // The map the card is laid over decides its form.
    if (event->type() == QEvent::ParentChange && parentWidget())
        parentWidget()->installEventFilter(this);
    return QWidget::event(event);
}

bool WholeCountryResult::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        // A resize event is sent after the new size is set, so width() is already the new one.
        // Only crossing the limit rebuilds: 600 to 559 does, 559 to 500 does not.
        const bool compact = parentWidget()->width() < compactBelow;
        if (compact != m_compact) {
            m_compact = compact;
            // Without this the early return in rebuild() would keep the alliance card in its old
            // form.
            m_built = false;
            rebuild();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Rows are found again by the object name rebuild() gives them, so the name must be the same in
// both places.
QStringList WholeCountryResult::rowTexts() const
{
    QStringList out;
    if (m_display != Display::TopThree || !m_content)
        return out;
    for (QWidget *row : m_content->findChildren<QWidget *>(QStringLiteral("partyRow"))) {
        const auto labels = row->findChildren<QLabel *>();
        QStringList parts;
        for (QLabel *l : labels)
            parts << l->text();
        out << parts.join(QLatin1Char(' '));
    }
    return out;
}

void WholeCountryResult::rebuild()
{
    // No selection means the alliance card. A selected feature is looked up by its id, and a
    // failed lookup ends in Nothing, not in the country's shares.
    Display display = Display::Alliance;
    std::optional<ConstituencyResultModel> row;
    if (m_state.selectedFeature) {
        row = m_state.findResultByFeatureId(m_state.selectedFeature->id());
        display = row ? Display::TopThree : Display::Nothing;
    }
    // The alliance card follows ProviderResult by itself: keep it while it stays.
    if (m_built && display == Display::Alliance && m_display == Display::Alliance)
        return;
    m_built = true;
    m_display = display;
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
        // Cleared so that content() reports no card when the display is Nothing and the method
        // returns below.
        m_content = nullptr;
    }
    if (display == Display::Nothing) {
        updateGeometry();
        return;
    }
    if (display == Display::Alliance && m_compact) {
        // One low strip: a small mark beside the shares.
        Card *card = whiteCard(12, 10, 12, 10);
        card->setObjectName(QStringLiteral("allianceCard"));
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        auto *logo = new QLabel;
        logo->setObjectName(QStringLiteral("allianceMark"));
        // The mark is only ever made smaller: an image of 96 by 96 becomes 48 by 48, one that is
        // 40 high stays as it is.
        const QImage image = Assets::image(QStringLiteral("assets/jot-logo.png"));
        logo->setPixmap(QPixmap::fromImage(image.height() > 48 ? image.scaledToHeight(48, Qt::SmoothTransformation)
                                                               : image));
        row->addWidget(logo, 0, Qt::AlignVCenter);
        // The panel reads the country's result in its own constructor, so nothing has to be passed
        // to it.
        auto *shares = new AllianceSharesPanel;
        shares->setMinimumWidth(140);
        row->addWidget(shares, 1, Qt::AlignVCenter);
        static_cast<QVBoxLayout *>(card->layout())->addLayout(row);
        m_content = card;
    } else if (display == Display::Alliance) {
        Card *card = whiteCard(16, 16, 16, 8);
        card->setObjectName(QStringLiteral("allianceCard"));
        const QMargins room = card->boxMargins();
        // The card's margins are added to the fixed width, which leaves 190 for the box itself.
        card->setFixedWidth(190 + room.left() + room.right());
        auto *column = static_cast<QVBoxLayout *>(card->layout());
        auto *logo = new QLabel;
        logo->setObjectName(QStringLiteral("allianceMark"));
        QImage image = Assets::image(QStringLiteral("assets/jot-logo.png"));
        // 158 is what the 190 of the box leaves after 16 of padding on each side. An image of 316
        // by 100 becomes 158 by 50.
        if (image.width() > 158)
            image = image.scaledToWidth(158, Qt::SmoothTransformation);
        logo->setPixmap(QPixmap::fromImage(image));
        logo->setAlignment(Qt::AlignHCenter);
        column->addWidget(logo);
        column->addSpacing(4);
        column->addWidget(new AllianceSharesPanel);
        column->addSpacing(4);
        m_content = card;
    } else {
        Card *card = whiteCard(16, 16, 16, 16);
        card->setObjectName(QStringLiteral("topThreeCard"));
        auto *column = static_cast<QVBoxLayout *>(card->layout());
        column->addWidget(Material::plainLabel(QStringLiteral("Top 3 Parties"), Material::font(12, 600),
                                               QColor::fromRgba(0xFF616161)));
        column->addSpacing(12);
        // This branch is reached only with Display::TopThree, which is chosen only when the lookup
        // gave a row, so *row holds a value.
        for (const PartyVote &party : WholeCountryTable::getTopThreeParties(*row)) {
            // Parties without votes get no line: the card may have fewer than three, or its
            // heading alone.
            if (party.votes == 0)
                continue;
            auto *line = new QWidget;
            line->setObjectName(QStringLiteral("partyRow"));
            auto *h = new QHBoxLayout(line);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(0);
            h->addWidget(new MapOverlay::Swatch(getPartyColor(party.name), 2));
            h->addSpacing(8);
            h->addWidget(Material::plainLabel(party.name, Material::font(13, 600), Material::scheme().onSurface));
            h->addSpacing(12);
            h->addWidget(Material::plainLabel(englishToBanglaDigit(currencyDigit(party.votes)), Material::font(13, 700),
                                              QColor::fromRgba(0xFF424242)));
            // Takes up the spare width, so the swatch, name and votes stay together at the left.
            h->addStretch(1);
            column->addWidget(line);
        }
        m_content = card;
    }
    // Display::Nothing has returned above and each remaining branch has set m_content, so it is
    // not null here.
    m_column->addWidget(m_content);
    updateGeometry();
}
