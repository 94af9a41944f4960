#pragma once

// A section heading in the primary colour, with the link "রিফ্রেশ 🔄" at the end when
// a refresh action is given.
#include <QWidget>
#include <functional>

class QLabel;

class SectionTitle : public QWidget
{
    Q_OBJECT
public:
    explicit SectionTitle(const QString &title, std::function<void()> onRefresh = {}, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    // The refresh link, or null without a refresh action.
    QWidget *refreshLink() const { return m_refresh; }

private:
    QLabel *m_title;
    QWidget *m_refresh = nullptr;
};
