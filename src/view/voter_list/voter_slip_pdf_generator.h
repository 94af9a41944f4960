#pragma once

// The voter-slip screen of one vote centre: two choices (slips per row, pages per file),
// the status line, the file count, "সবগুলো ডাউনলোড করুন", and one row per file. All of its
// state and work is VoterSlipPdfGeneratorState's; this screen lays it out and forwards taps.
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class ActionButton;
class Card;
class IconLabel;
class InkOverlay;
class QLabel;
class QScrollArea;
class ThemeDropDownField;
class VoterSlipPdfGeneratorState;

namespace voter_slip_ui {
class Spinner;
class BusyBand;
} // namespace voter_slip_ui

// The row of one file: a card with a round PDF avatar, the title, the record range and,
// after a failed attempt, the reason; trailing a spinner while the file is being made,
// the double check once made, an error mark after a failure.
class PdfListTile : public QWidget
{
    Q_OBJECT
public:
    PdfListTile(const QString &title, const QString &subtitle, std::function<void()> onTap,
                QWidget *parent = nullptr);

    void setSubtitle(const QString &subtitle);
    void setMarks(bool isGenerating, bool isGenerated, const std::optional<QString> &failure);
    // Drawn at half opacity and ignoring taps.
    void setDisabled(bool disabled);

    QString subtitle() const;
    QString failureText() const;
    // "spinner", "done_all", "error" or "" (what stands at the end of the row).
    QString trailing() const;
    bool isDisabled() const { return m_disabled; }
    InkOverlay *overlay() const { return m_overlay; }

private:
    QLabel *m_title;
    QLabel *m_subtitle;
    QLabel *m_failure;
    voter_slip_ui::Spinner *m_spinner;
    IconLabel *m_mark;
    InkOverlay *m_overlay;
    bool m_disabled = false;
};

class VoterSlipPdfGenerator : public QWidget
{
    Q_OBJECT
public:
    explicit VoterSlipPdfGenerator(qint64 centerId, QWidget *parent = nullptr);
    ~VoterSlipPdfGenerator() override;

    qint64 centerId() const { return m_centerId; }
    // Tests and tools configure it before the first frame.
    VoterSlipPdfGeneratorState &state() { return *m_state; }

    // What the screen shows (tests and tools).
    bool isShowingLoading() const;
    QString statusText() const;
    QString fileCountText() const;
    const std::vector<PdfListTile *> &tiles() const { return m_tiles; }
    ActionButton *downloadAllButton() const { return m_downloadAll; }
    ThemeDropDownField *perRowField() const { return m_perRowField; }
    ThemeDropDownField *pagesField() const { return m_pagesField; }
    bool isBusyBandShown() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void placeBand();

    const qint64 m_centerId;
    VoterSlipPdfGeneratorState *m_state;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_options = nullptr;
    ThemeDropDownField *m_perRowField = nullptr;
    ThemeDropDownField *m_pagesField = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_count = nullptr;
    QWidget *m_buttonBlock = nullptr;
    ActionButton *m_downloadAll = nullptr;
    QLabel *m_stop = nullptr;
    QWidget *m_fileList = nullptr;
    std::vector<PdfListTile *> m_tiles;
    int m_tilesCut = -1;
    voter_slip_ui::BusyBand *m_band = nullptr;
};
