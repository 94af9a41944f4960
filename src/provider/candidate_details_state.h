#pragma once

// What the candidate details screen (CandidateDetails) holds and decides, without
// widgets: the candidate's four texts from the sheet, the load of the seat's results
// through ProviderResult, and the texts of the seat result summary.
//
// A candidate with a seat id (an empty text counts) starts the seat load as the state
// is made, so the screen's first frame already shows the loading text; without one
// nothing is loaded and the screen has no result section. The load runs once; a
// failure has shown the download's alert and ends, like a seat without centre rows,
// with no result. The state belongs to the screen: once the screen has gone, the
// reply changes nothing here (ProviderResult still takes it).
#include "model/result_model.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

// The party's count in a seat result: the party text upper-cased, compared whole with
// the initials of the record's 47 counts ("BNP", "JP-JP", "GOP", ...); 0 for any other text.
qint64 getPartyVoteCount(const ResultModel &result, const QString &party);
// The party line: the "full_name" of the party-table row whose initial equals `party`
// ignoring case (the whole text, nothing trimmed); `party` itself when no row matches.
QString getPartyFullName(const QString &party);

// The summary rows of a seat result for one party, as shown.
struct CandidateSeatSummary {
    QString votesLabel;     // party + " এর ভোট"
    QString votesText;      // Indian grouping, Bangla digits
    QString shareText;      // two decimals, Bangla digits, "%"
    QString castText;       // Indian grouping, Bangla digits
    QString centersText;    // plain, Bangla digits (0 when unknown)
    QString submittedText;  // plain, Bangla digits (0 when unknown)
    double progress = 0;    // share / 100; a bar draws anything above 1 full

    static CandidateSeatSummary of(const ResultModel &result, const QString &party);
};

class CandidateDetailsState : public QObject
{
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("প্রার্থীর বিস্তারিত");
    static inline const QString summaryTitle = QStringLiteral("আসন ফলাফল সংক্ষিপ্তসার");
    static inline const QString loadingText = QStringLiteral("ফলাফল লোড হচ্ছে...");
    static inline const QString noResultText = QStringLiteral("ফলাফল পাওয়া যায়নি");
    static inline const QString failureLogPrefix = QStringLiteral("Error loading constituency results: ");

    // `context` is the screen: the download's alert goes to it while it is displayed.
    CandidateDetailsState(QString candidateBn, QString constituencyBn, QString party,
                          std::optional<QString> constituencyId, QObject *context, QObject *parent = nullptr);

    const QString &candidateBn() const { return m_candidateBn; }
    const QString &constituencyBn() const { return m_constituencyBn; }
    const QString &party() const { return m_party; }
    const std::optional<QString> &constituencyId() const { return m_constituencyId; }

    bool isLoading() const { return m_isLoading; }
    // The seat result found by the load (ProviderResult's at that moment).
    const std::optional<ResultModel> &constituencyResult() const { return m_constituencyResult; }
    bool hasResultSection() const { return m_constituencyId.has_value(); }

Q_SIGNALS:
    void changed();

private:
    void loadConstituencyResults();

    QString m_candidateBn;
    QString m_constituencyBn;
    QString m_party;
    std::optional<QString> m_constituencyId;
    QPointer<QObject> m_context;
    bool m_isLoading = false;
    std::optional<ResultModel> m_constituencyResult;
};
