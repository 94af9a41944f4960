#pragma once

// One polling agent of the election-service tab: the name's initial in a round badge, the
// name in bold, "পিতার নাম: …", "গ্রাম: …" and "মোবাইল: …" on one line each, and a call
// icon. A tap anywhere opens the contact sheet for the mobile number (whatever it holds,
// "N/A" included).
#include <QWidget>
#include <nlohmann/json.hpp>

class InkOverlay;

class PollingAgentListTile : public QWidget
{
    Q_OBJECT
public:
    // `agent`: the row record ("name", "fatherName", "village", "mobile").
    explicit PollingAgentListTile(nlohmann::ordered_json agent, QWidget *parent = nullptr);

    const nlohmann::ordered_json &agent() const { return m_agent; }
    QString nameText() const;
    QString phoneText() const;
    InkOverlay *overlay() const;

private:
    nlohmann::ordered_json m_agent;
    QWidget *m_card;
};
