#pragma once

// Every seat's voter-data status: one row per seat (id, names, uploaded / OCR done /
// service on), loaded after the first frame; the app bar's refresh loads again. While a
// load runs the loading view stands in for the rows.
#include <QWidget>

class AppBar;
class QStackedWidget;
class VoterDataStatusListTile;
class VoterDataStatusState;

class VoterDataStatus : public QWidget
{
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("ভোটার ডাটা স্ট্যাটাস");

    explicit VoterDataStatus(QWidget *parent = nullptr);

    VoterDataStatusState &state() { return *m_state; }
    AppBar *appBar() const { return m_appBar; }
    // "loading", "rows" or "empty".
    QString bodyKind() const;
    QList<VoterDataStatusListTile *> rows() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void rebuild();

    VoterDataStatusState *m_state;
    AppBar *m_appBar = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_rows = nullptr;
};
