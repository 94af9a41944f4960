#include "view/voter_details/voter_details.h"

#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "service/load_failure.h"
#include "service/print.h"
#include "theme/border_radius.h"
#include "theme/padding.h"
#include "view/photo_card_route.h"
#include "widget/action_button.h"
#include "widget/animated_ai_border.h"
#include "widget/material.h"
#include "widget/network_image.h"
#include "widget/no_data.h"
#include "widget/party_choice_button.h"
#include "widget/section_title.h"
#include "widget/theme_app_bar.h"
#include "widget/theme_date_picker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace voter_details_ui {

// A soft rounded panel that holds one section.
class SectionCard : public QWidget
{
public:
    explicit SectionCard(QWidget *parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &s = Material::scheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(s.outlineVariant, 1));
        p.setBrush(s.surfaceContainerLowest);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), ThemeBorderRadius::r5, ThemeBorderRadius::r5);
    }
};

// The photo on a tinted band, portrait-shaped so that a face is not cut.
class PhotoBand : public QWidget
{
public:
    static constexpr int photoHeight = 216;
    static constexpr int photoWidth = 176;

    PhotoBand(const QString &address, QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("voterPhoto"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 12, 0, 12);
        m_photo = new NetworkImage(address, photoHeight, ThemeBorderRadius::r3);
        m_photo->setFixedWidth(photoWidth);
        row->addStretch(1);
        row->addWidget(m_photo);
        row->addStretch(1);
    }
    NetworkImage *photo() const { return m_photo; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &s = Material::scheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(s.primaryContainer);
        p.drawRoundedRect(rect(), ThemeBorderRadius::r3, ThemeBorderRadius::r3);
    }

private:
    NetworkImage *m_photo;
};

} // namespace voter_details_ui

using voter_details_ui::PhotoBand;
using voter_details_ui::SectionCard;

namespace {

QScrollArea *scrolling(QWidget *content, const QString &name)
{
    auto *area = new QScrollArea;
    area->setObjectName(name);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(content);
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    Material::styleScrollBars(area);
    return area;
}

QWidget *card(QWidget *inside)
{
    auto *c = new SectionCard;
    auto *column = new QVBoxLayout(c);
    column->setContentsMargins(ThemePadding::p4);
    column->setSpacing(0);
    column->addWidget(inside);
    return c;
}

} // namespace

VoterDetails::VoterDetails(const VoterModel &voter, std::shared_ptr<VoterDatabase> voterDatabase, QWidget *parent)
    : QWidget(parent), m_state(new VoterDetailsState(voter, std::move(voterDatabase), this))
{
    setObjectName(QStringLiteral("voterDetails"));
    setAutoFillBackground(true);
    m_state->setContext(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    rebuildAppBar();
    m_body = new QStackedWidget;
    m_loadingView = NoData::loading(this);
    m_loadingView->setObjectName(QStringLiteral("loadingView"));
    m_body->addWidget(m_loadingView);
    m_emptyView = NoData::empty(this);
    m_emptyView->setObjectName(QStringLiteral("emptyView"));
    m_body->addWidget(m_emptyView);
    column->addWidget(m_body, 1);

    connect(m_state, &VoterDetailsState::changed, this, [this] { Print::guarded("Voter details", [this] { rebuild(); }); });
    connect(m_state, &VoterDetailsState::loadFinished, this, [this](bool ok) {
        // A failed load shows the stored row; a later good one replaces it.
        if (ok || m_state->showsStoredRow())
            Print::guarded("Voter details", [this] {
                rebuildAppBar();
                rebuildContent();
                rebuild();
            });
    });
    // The visitor limits follow the session.
    connect(&AppRoot::read<ProviderAuth>(), &ProviderBase::changed, this,
            [this] { Print::guarded("Voter numbers", [this] { rebuildNumberRow(); }); });

    AfterFrame::post([this] { Print::guarded("Voter load", [this] { m_state->getVoterDetails(); }); }, this);
}

VoterDetails::~VoterDetails() = default;

void VoterDetails::rebuildAppBar()
{
    ThemeAppBarArgs args;
    args.onSaveData = [this] { Print::guarded("Save", [this] { savePerson(); }); };
    args.onCreatePhotoCard = [this] { Print::guarded("Photo card", [this] { createPhotoCard(); }); };
    const std::optional<QString> title = m_state->title();
    AppBar *bar = ThemeAppBar::transparent(this, title, std::move(args));
    ThemeAppBar::install(this, m_appBar, bar);
}

void VoterDetails::rebuild()
{
    QWidget *shown = m_state->isLoading() ? m_loadingView : m_content ? m_content : m_emptyView;
    if (m_body->currentWidget() != shown)
        m_body->setCurrentWidget(shown);
    if (m_partyChooser) {
        const auto party = m_state->selectedParty();
        const VoterDetailsState::Row *row = party ? *party : nullptr;
        if (m_partyChooser->selectedParty() != row)
            m_partyChooser->setSelectedParty(row);
    }
}

void VoterDetails::rebuildContent()
{
    if (!m_state->voterDetail() && !m_state->showsStoredRow())
        return;
    const QWidget *top = window();
    m_wide = (top ? top->width() : width()) >= breakpoint;
    m_fields.clear();
    m_numberRow = nullptr;
    m_partyChooser = nullptr;

    auto *content = new QWidget;
    content->setObjectName(m_wide ? QStringLiteral("wideContent") : QStringLiteral("narrowContent"));
    if (m_wide) {
        auto *row = new QHBoxLayout(content);
        row->setContentsMargins(ThemePadding::p4);
        row->setSpacing(16);
        QScrollArea *left = scrolling(personalInfoSection(), QStringLiteral("personalScroll"));
        left->setFixedWidth(personalWidth + 12);
        row->addWidget(left);
        row->addWidget(scrolling(additionalInfoSection(), QStringLiteral("additionalScroll")), 1);
    } else {
        auto *list = new QWidget;
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(ThemePadding::p3);
        column->setSpacing(12);
        column->addWidget(personalInfoSection());
        column->addWidget(additionalInfoSection());
        column->addWidget(buttonRow());
        column->addStretch(1);
        auto *outer = new QVBoxLayout(content);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(scrolling(list, QStringLiteral("detailsScroll")));
    }
    if (m_state->showsStoredRow()) {
        // The stored row, read-only, under a line that says why and offers to ask again.
        auto *framed = new QWidget;
        auto *column = new QVBoxLayout(framed);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(storedRowNotice());
        column->addWidget(content, 1);
        content = framed;
    }
    if (m_content) {
        m_body->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    m_body->addWidget(m_content);
    m_contentBuilt = true;
}

QWidget *VoterDetails::storedRowNotice()
{
    const ColorScheme &s = Material::scheme();
    auto *notice = new QWidget;
    notice->setObjectName(QStringLiteral("storedRowNotice"));
    notice->setAutoFillBackground(true);
    QPalette palette = notice->palette();
    palette.setColor(QPalette::Window, s.secondaryContainer);
    notice->setPalette(palette);
    auto *row = new QHBoxLayout(notice);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    QLabel *text = Material::plainLabel(VoterDetailsState::storedRowText, Material::font(14), s.onSecondaryContainer);
    text->setObjectName(QStringLiteral("storedRowText"));
    text->setWordWrap(true);
    row->addWidget(text, 1);
    auto *retry = new ActionButton({.label = LoadFailure::retryLabel,
                                    .onTap = [this] { Print::guarded("Voter load", [this] { m_state->getVoterDetails(); }); },
                                    .margin = QMargins(0, 0, 0, 0),
                                    .outlined = true});
    retry->setObjectName(QStringLiteral("retryButton"));
    retry->setFixedWidth(180);
    row->addWidget(retry, 0, Qt::AlignVCenter);
    return notice;
}

ThemeTextField *VoterDetails::addField(QLayout *layout, ThemeTextFieldArgs args)
{
    args.padding = QMargins(0, 0, 0, 12);
    // The stored row is shown, not edited: it cannot be saved.
    if (!m_state->isEditable())
        args.disabled = true;
    const QString label = args.label;
    auto *f = new ThemeTextField(std::move(args));
    f->setProperty("fieldLabel", label);
    layout->addWidget(f);
    m_fields.append(f);
    return f;
}

QWidget *VoterDetails::personalInfoSection()
{
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new SectionTitle(personalTitle));

    if (const auto address = m_state->imageAddress())
        column->addWidget(new PhotoBand(*address));
    column->addWidget(photoCardButton());

    m_numberRow = new QWidget;
    m_numberRow->setObjectName(QStringLiteral("numberRow"));
    auto *numbers = new QHBoxLayout(m_numberRow);
    numbers->setContentsMargins(0, 0, 0, 0);
    numbers->setSpacing(12);
    column->addWidget(m_numberRow);
    rebuildNumberRow();

    addField(column, {.label = QStringLiteral("ভোট কেন্দ্র"), .controller = &m_state->voteCenter(), .disabled = true,
                      .maxLines = 1});
    addField(column, {.label = QStringLiteral("নাম (বাংলা)"), .controller = &m_state->nameBn(), .maxLines = 1});
    addField(column, {.label = QStringLiteral("পিতার নাম (বাংলা)"), .controller = &m_state->fatherBn(), .maxLines = 1});
    addField(column, {.label = QStringLiteral("মাতার নাম (বাংলা)"), .controller = &m_state->motherBn(), .maxLines = 1});
    addField(column, {.label = QStringLiteral("জন্ম তারিখ"),
                      .controller = &m_state->dob(),
                      .isCalendar = true,
                      .maxLines = 1,
                      .onTap = [this] { Print::guarded("Date of birth", [this] { selectDateOfBirth(); }); }});
    addField(column, {.label = QStringLiteral("মতামত"),
                      .controller = &m_state->comments(),
                      .maxLines = 3,
                      .keyboardType = KeyboardType::multiline});
    if (m_wide)
        column->addWidget(buttonRow());
    column->addStretch(1);
    QWidget *c = card(inner);
    c->setObjectName(QStringLiteral("personalInfoSection"));
    return c;
}

void VoterDetails::rebuildNumberRow()
{
    if (!m_numberRow)
        return;
    QLayout *row = m_numberRow->layout();
    while (QLayoutItem *item = row->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            m_fields.removeAll(static_cast<ThemeTextField *>(w));
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const bool readOnly = AppRoot::read<ProviderAuth>().isOnlyVisitor() || !m_state->isEditable();
    auto *voterNo = new ThemeTextField({.label = QStringLiteral("ভোটার নং"),
                                        .controller = &m_state->voterNo(),
                                        .disabled = readOnly,
                                        .maxLines = 1,
                                        .padding = QMargins(0, 0, 0, 12)});
    auto *serialNo = new ThemeTextField({.label = QStringLiteral("সিরিয়াল নং"),
                                         .controller = &m_state->serialNo(),
                                         .disabled = readOnly,
                                         .maxLines = 1,
                                         .padding = QMargins(0, 0, 0, 12)});
    voterNo->setProperty("fieldLabel", QStringLiteral("ভোটার নং"));
    serialNo->setProperty("fieldLabel", QStringLiteral("সিরিয়াল নং"));
    static_cast<QHBoxLayout *>(row)->addWidget(voterNo, 1);
    static_cast<QHBoxLayout *>(row)->addWidget(serialNo, 1);
    m_fields.append(voterNo);
    m_fields.append(serialNo);
}

QWidget *VoterDetails::additionalInfoSection()
{
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new SectionTitle(additionalTitle));
    const auto party = m_state->selectedParty();
    m_partyChooser = new PartyChoiceButton(party ? *party : nullptr, [this](const VoterDetailsState::Row &row) {
        Print::guarded("Party", [this, &row] { m_state->selectParty(row); });
    });
    m_partyChooser->setObjectName(QStringLiteral("partyChooser"));
    m_partyChooser->setEnabled(m_state->isEditable());
    column->addWidget(m_partyChooser);
    if (m_wide)
        column->addSpacing(24);
    column->addStretch(1);
    QWidget *c = card(inner);
    c->setObjectName(QStringLiteral("additionalInfoSection"));
    // The card keeps its natural height; the rest of the column stays open.
    auto *holder = new QWidget;
    auto *holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(0, 0, 0, 0);
    holderColumn->addWidget(c);
    holderColumn->addStretch(1);
    return holder;
}

QWidget *VoterDetails::photoCardButton()
{
    auto *button = new ActionButton({.label = photoCardText,
                                     .onTap = [this] { Print::guarded("Photo card", [this] { createPhotoCard(); }); },
                                     .margin = QMargins(0, 0, 0, 0),
                                     .outlined = true});
    button->setObjectName(QStringLiteral("photoCardButton"));
    return new AnimatedAiBorder(button, ThemeBorderRadius::r3);
}

QWidget *VoterDetails::buttonRow()
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("buttonRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(12);
    auto *save = new ActionButton({.label = saveText,
                                   .onTap = [this] { Print::guarded("Save", [this] { savePerson(); }); },
                                   .margin = QMargins(0, 0, 0, 0)});
    save->setObjectName(QStringLiteral("saveButton"));
    layout->addWidget(save, 1);
    layout->addWidget(photoCardButton(), 1);
    return row;
}

ThemeTextField *VoterDetails::field(const QString &label) const
{
    for (ThemeTextField *f : m_fields)
        if (f->property("fieldLabel").toString() == label)
            return f;
    return nullptr;
}

QList<QScrollArea *> VoterDetails::scrollAreas() const
{
    QList<QScrollArea *> out;
    if (m_content)
        for (const char *name : {"detailsScroll", "personalScroll", "additionalScroll"})
            if (auto *area = m_content->findChild<QScrollArea *>(QLatin1String(name)))
                out.append(area);
    return out;
}

void VoterDetails::selectDateOfBirth()
{
    if (!m_state->isEditable())
        return;
    const VoterDetailsState::DatePickerRange range = m_state->dateOfBirthPicker();
    QPointer<VoterDetailsState> state = m_state;
    ThemeDatePicker::returnSingleDateTimeIOS(this, range.first, range.initial, range.last,
                                             [state, initial = range.initial](const std::optional<QDate> &date) {
                                                 if (state)
                                                     state->setDateOfBirth(date, initial);
                                             });
}

void VoterDetails::createPhotoCard()
{
    const auto &record = m_state->voterDetail();
    openPhotoCard(this, record ? std::optional<qint64>(record->id) : std::nullopt, record);
}

void VoterDetails::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (!m_contentBuilt)
        return;
    const QWidget *top = window();
    const bool wide = (top ? top->width() : width()) >= breakpoint;
    if (wide != m_wide)
        Print::guarded("Voter details", [this] {
            rebuildContent();
            rebuild();
        });
}
