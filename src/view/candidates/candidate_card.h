#pragma once

// One candidate of the candidate grid: the photo with the party badge, the candidate's
// and the seat's Bangla names under it, on a white rounded card. The whole card is one
// tap target that opens the candidate's details. It has no size of its own: it fills
// the grid cell it is given, and the photo gives up the height that long names take.
#include <QString>
#include <QWidget>
#include <optional>

class CandidatePhoto;
class QLabel;

class CandidateCard : public QWidget
{
    Q_OBJECT
public:
    CandidateCard(QString candidateBn, QString constituencyBn, QString party, std::optional<QString> constituencyId,
                  QWidget *parent = nullptr);

    const QString &candidateBn() const { return m_candidateBn; }
    const QString &constituencyBn() const { return m_constituencyBn; }
    const QString &party() const { return m_party; }
    const std::optional<QString> &constituencyId() const { return m_constituencyId; }
    CandidatePhoto *photo() const { return m_photo; }

    // What a tap does: opens CandidateDetails over the current screen.
    void open();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_candidateBn;
    QString m_constituencyBn;
    QString m_party;
    std::optional<QString> m_constituencyId;
    CandidatePhoto *m_photo = nullptr;
};

// The cell of a row that lacks one of the texts a card needs: a plain grey box.
class CandidateCellPlaceholder : public QWidget
{
    Q_OBJECT
public:
    explicit CandidateCellPlaceholder(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};
