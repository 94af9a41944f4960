#pragma once

// The profile screen's framed cards: one fact of the user (ProfileInfoCard: icon square,
// label, value) and the polling-agent record (ProfileAgentCard: header with the leader
// badge, five personal and five location rows). Both only display; texts wrap, never cut.
#include "theme/theme.h"

#include <QWidget>
#include <nlohmann/json.hpp>

class QLabel;

class ProfileInfoCard : public QWidget
{
    Q_OBJECT
public:
    // `icon`: a Material icon by its name.
    ProfileInfoCard(const QString &icon, const QString &label, const QString &value, const ColorScheme &colorScheme,
                    QWidget *parent = nullptr);
    QLabel *labelLabel() const { return m_label; }
    QLabel *valueLabel() const { return m_value; }

private:
    QLabel *m_label;
    QLabel *m_value;
};

class ProfileAgentCard : public QWidget
{
    Q_OBJECT
public:
    ProfileAgentCard(const nlohmann::json &agent, const ColorScheme &colorScheme, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    // The leader badge, or null when the record is no leader's.
    QWidget *leaderBadge() const { return m_badge; }
    // The rows' captions and values, top to bottom.
    QStringList rowLabels() const;
    QStringList rowValues() const;

private:
    QWidget *buildInfoRow(const QString &icon, const QString &label, const QString &value);

    QLabel *m_title = nullptr;
    QWidget *m_badge = nullptr;
    QList<QLabel *> m_rowLabels;
    QList<QLabel *> m_rowValues;
};
