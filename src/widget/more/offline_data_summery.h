#pragma once

// The head of the offline-data manager: the stored data's size and the number of stored
// centres side by side, and the voter total below. Shows its three texts as given.
#include <QWidget>

class QLabel;

class OfflineDataSummery : public QWidget
{
    Q_OBJECT
public:
    static inline const QString totalCachedSizeText = QStringLiteral("মোট অফলাইন ডাটা সাইজ");
    static inline const QString cachedCentersText = QStringLiteral("অফলাইন ডাটা সেন্টার");
    static inline const QString votersText = QStringLiteral("ভোটার");

    OfflineDataSummery(const QString &totalSize, const QString &totalCenters, const QString &totalVoters,
                       QWidget *parent = nullptr);

    QLabel *sizeLabel() const { return m_size; }
    QLabel *centersLabel() const { return m_centers; }
    QLabel *votersLabel() const { return m_voters; }

private:
    QLabel *m_size;
    QLabel *m_centers;
    QLabel *m_voters;
};
