#pragma once

// The pager under the voter list: back, "পৃষ্ঠা 2 এর 3", forward. Shown only while the
// result spans more than one page.
#include <QWidget>

class QLabel;
class QToolButton;
class VoterListSearch;

class VoterPager : public QWidget
{
    Q_OBJECT
public:
    explicit VoterPager(VoterListSearch *search, QWidget *parent = nullptr);

    QToolButton *backButton() const { return m_back; }
    QToolButton *forwardButton() const { return m_forward; }
    QLabel *pageLabel() const { return m_label; }

private:
    void sync();

    VoterListSearch *m_search;
    QToolButton *m_back;
    QToolButton *m_forward;
    QLabel *m_label;
};
