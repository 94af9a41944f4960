#pragma once

// A candidate's photo with the party badge over its top-right corner. The photo is
// drawn whole and centred (fit contain); while it loads, and for good when it cannot be
// loaded, the application logo stands in its place at opacity 0.1, set in from the
// edges. The badge is a disc filled with the party's logo (`getPartyImage`), optionally
// ringed in white.
#include <QImage>
#include <QUrl>
#include <QWidget>

class CandidatePhoto : public QWidget
{
    Q_OBJECT
public:
    struct Look {
        double badgeRadius = 13;    // the logo disc
        double badgeRing = 0;       // white ring around it (0: none)
        double badgeInset = 0;      // from the top and right edges
        double placeholderInset = 16;
        double cornerRadius = 0;
        QColor background;          // invalid: none
    };

    CandidatePhoto(const QString &constituencyBn, const QString &party, Look look, QWidget *parent = nullptr);

    QUrl address() const { return m_address; }
    bool hasPhoto() const { return !m_photo.isNull(); }
    QString badgeAsset() const { return m_badgeAsset; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QUrl m_address;
    QString m_badgeAsset;
    Look m_look;
    QImage m_photo;
};
